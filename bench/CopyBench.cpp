// copyFile against cp on one 256 MiB file of the same file system, measured
// alternately in one run. The source is read once beforehand so that both
// copy from the page cache; each destination is removed (and its pages
// dropped with it) outside the timed part, and the order of the two is
// swapped every repetition.
//
//   bench_copy <directory> <repetitions> [<mebibytes>]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
    // copyFile against a plain read/write copy in its chunk size, inside this
    // process, at sizes from 1 KiB up: small files show what copyFile costs
    // beyond the copy itself. Each size is timed in alternating rounds of
    // as many copies as fill a few milliseconds.
    std::string plainDestination = root + "/plain.bin";
    auto plainCopy = [&](const std::string& from, const std::string& to) {
        int in = open(from.c_str(), O_RDONLY);
        int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) bench::fail("plain copy: cannot open");
        static char chunk[30000];
        for (;;) {
            ssize_t got = read(in, chunk, sizeof chunk);
            if (got < 0) bench::fail("plain copy: read failed");
            if (got == 0) break;
            if (write(out, chunk, (size_t)got) != got) bench::fail("plain copy: write failed");
        }
        close(in);
        if (close(out) != 0) bench::fail("plain copy: close failed");
    };
    const size_t sizes[] = {1024, 30000, 65536, 600000, 1 << 20, 16 << 20, (size_t)mebibytes << 20};
    for (size_t bytes : sizes) {
        std::string sized = bytes == ((size_t)mebibytes << 20) ? source : root + "/sized.bin";
        if (sized != source) {
            fs::copy_file(source, sized, fs::copy_options::overwrite_existing);
            fs::resize_file(sized, bytes);
        }
        int batch = (int)std::max<size_t>(1, (64u << 20) / (bytes * 8));
        if (batch > 400) batch = 400;
        std::vector<double> mine, plainTimes;
        for (int r = 0; r < std::max(repetitions, 5); ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                bool ownTurn = (turn == 0) == (r % 2 == 0);
                double t = bench::nowSeconds();
                for (int k = 0; k < batch; ++k) {
                    if (ownTurn) {
                        if (!pnd::copyFile(sized.c_str(), ours.c_str())) bench::fail("copyFile failed");
                        fs::remove(ours);
                    } else {
                        plainCopy(sized, plainDestination);
                        fs::remove(plainDestination);
                    }
                }
                t = (bench::nowSeconds() - t) / batch;
                (ownTurn ? mine : plainTimes).push_back(t);
            }
        }
        printf("copy_size %zu copyfile_us %.1f plain_us %.1f\n", bytes, bench::median(mine) * 1e6,
               bench::median(plainTimes) * 1e6);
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
