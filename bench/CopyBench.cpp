// copyFile against cp on one 256 MiB file of the same file system, measured
// alternately in one run. The source is read once beforehand so that both
// copy from the page cache; each destination is removed (and its pages
// dropped with it) outside the timed part, and the order of the two is
// swapped every repetition.
//
//   bench_copy <directory> <repetitions> [<mebibytes>]
#include <filesystem>

#include "BenchSupport.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) bench::fail("usage: bench_copy <directory> <repetitions> [<mebibytes>]");
    std::string root = fs::absolute(argv[1]).string() + "/pnd-bench-copy-" + std::to_string(getpid());
    int repetitions = atoi(argv[2]);
    size_t mebibytes = argc > 3 ? (size_t)atol(argv[3]) : 256;
    fs::create_directories(root);
    std::string source = root + "/source.bin";
    std::string ours = root + "/copyfile.bin";
    std::string theirs = root + "/cp.bin";
    {
        // Incompressible bytes, so no layer below can take a short cut.
        FILE* out = fopen(source.c_str(), "wb");
        std::vector<unsigned> block(1 << 18);
        unsigned state = 12345;
        for (size_t m = 0; m < mebibytes; ++m) {
            for (auto& word : block) word = state = state * 1664525u + 1013904223u;
            fwrite(block.data(), 1, block.size() * sizeof(unsigned), out);
        }
        fclose(out);
    }
    auto runCopyFile = [&] {
        double t = bench::nowSeconds();
        if (!pnd::copyFile(source.c_str(), ours.c_str())) bench::fail("copyFile failed");
        t = bench::nowSeconds() - t;
        if (fs::file_size(ours) != fs::file_size(source)) bench::fail("copyFile copy is short");
        fs::remove(ours);
        return t;
    };
    auto runCp = [&] {
        double t = bench::nowSeconds();
        if (!bench::runChild({"/bin/cp", source, theirs}, "", nullptr, 0)) bench::fail("cp failed");
        t = bench::nowSeconds() - t;
        fs::remove(theirs);
        return t;
    };
    // A plain read/write copy in the chunk size of copyFile, without stdio:
    // what a user-space copy costs at all, since cp copies inside the kernel
    // (copy_file_range) where it can.
    std::string plain = root + "/dd.bin";
    auto runDd = [&] {
        double t = bench::nowSeconds();
        if (!bench::runChild({"/bin/dd", "if=" + source, "of=" + plain, "bs=30000"}, "", nullptr, 0))
            bench::fail("dd failed");
        t = bench::nowSeconds() - t;
        fs::remove(plain);
        return t;
    };
    // Warm-up: the source in the page cache, both code paths once.
    runCopyFile();
    runCp();
    sync();
    std::vector<double> a, b, c;
    for (int r = 0; r < repetitions; ++r) {
        c.push_back(runDd());
        sync();
        if (r % 2) {
            a.push_back(runCopyFile());
            sync();
            b.push_back(runCp());
            sync();
        } else {
            b.push_back(runCp());
            sync();
            a.push_back(runCopyFile());
            sync();
        }
    }
    double mib = (double)mebibytes;
    printf("copy_mib %zu\n", mebibytes);
    printf("copyfile_ms %.1f\n", bench::median(a) * 1e3);
    printf("cp_ms %.1f\n", bench::median(b) * 1e3);
    printf("dd_ms %.1f\n", bench::median(c) * 1e3);
    printf("copyfile_mib_s %.0f\n", mib / bench::median(a));
    printf("cp_mib_s %.0f\n", mib / bench::median(b));
    fs::remove_all(root);
    return 0;
}
