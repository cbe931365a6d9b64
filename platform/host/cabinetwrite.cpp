// The host writes a packed set's cabinet with libgcab: one folder, MSZIP.
#include <libgcab.h>
#include <unistd.h>

#include "hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

namespace {

// Each owner drops its GLib object on every path out.
template <typename Object>
class GObjectOwner {
public:
    // Takes over the one reference the caller holds, such as that of a fresh object from a `_new`
    // call. Null is allowed, so a failed call's result can be wrapped first and tested afterwards.
    explicit GObjectOwner(Object* object) : object_(object) {}
    ~GObjectOwner() {
        if (object_) g_object_unref(object_);
    }
    // A copy would drop the same reference a second time.
    GObjectOwner(const GObjectOwner&) = delete;
    GObjectOwner& operator=(const GObjectOwner&) = delete;
    // Lends the pointer to a C call or a null test; the owner keeps its reference.
    operator Object*() const { return object_; }

private:
    Object* object_;
};

// Holds the error a GLib call may set through `&error`. It stays null on success. A GError pointer
// must be null when it is passed in, so each call below gets an owner of its own.
class ErrorOwner {
public:
    ~ErrorOwner() {
        if (error) g_error_free(error);
    }
    GError* error = nullptr;
};

// Writes the message and returns false, so that a caller can report and leave in one statement.
// `cause` may be null; its text is copied into the message before its owner frees it.
bool failed(char* error, size_t errorCapacity, const char* what, const char* name,
            const GError* cause) {
    if (cause)
        formatText(error, errorCapacity, "%s %s: %s", what, name, cause->message);
    else
        formatText(error, errorCapacity, "%s %s", what, name);
    return false;
}

// Stops at the first file that cannot be added, with the message in `error`. `sources[i]` is
// stored under `names[i]`, so both arrays need `count` elements.
bool addFiles(GCabFolder* folder, const char* const* sources, const char* const* names,
              size_t count, char* error, size_t errorCapacity) {
    for (size_t i = 0; i < count; ++i) {
        // libgcab marks every name outside ASCII as UTF-8: any other bytes
        // would unpack under another name.
        if (!g_utf8_validate(names[i], -1, nullptr)) {
            formatText(error, errorCapacity,
                       "the name %s is not UTF-8, which a name outside ASCII must be here",
                       names[i]);
            return false;
        }
        char source[host::HostPathCapacity];
        if (!host::hostPath(sources[i], source, sizeof source))
            return failed(error, errorCapacity, "the path is too long:", sources[i], nullptr);
        // Both owners let go at the end of each round; the entry and the folder hold references of
        // their own to what they keep.
        GObjectOwner<GFile> file(g_file_new_for_path(source));
        // The name goes into the cabinet as it is given, backslashes and all.
        GObjectOwner<GCabFile> entry(gcab_file_new_with_file(names[i], file));
        ErrorOwner added;
        if (!gcab_folder_add_file(folder, entry, FALSE, nullptr, &added.error))
            return failed(error, errorCapacity, "cannot add", sources[i], added.error);
    }
    return true;
}

// `hostForm` is the path that is opened, `path` the caller's spelling for the messages.
bool writeWhole(GCabCabinet* cabinet, const char* path, const char* hostForm, char* error,
                size_t errorCapacity) {
    GObjectOwner<GFile> file(g_file_new_for_path(hostForm));
    ErrorOwner opened;
    GObjectOwner<GFileOutputStream> stream(
        g_file_replace(file, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &opened.error));
    if (!stream) return failed(error, errorCapacity, "cannot create", path, opened.error);
    ErrorOwner written, closed;
    bool whole = gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM((GFileOutputStream*)stream),
                                           nullptr, nullptr, nullptr, &written.error);
    // The close writes what the stream still holds: a full disk shows there.
    bool closedWell = g_output_stream_close(G_OUTPUT_STREAM((GFileOutputStream*)stream), nullptr,
                                            &closed.error);
    // The stream is closed even after a failed write, but the write's error is reported first
    // because it came first.
    if (!whole) return failed(error, errorCapacity, "cannot write", path, written.error);
    if (!closedWell) return failed(error, errorCapacity, "cannot write", path, closed.error);
    return true;
}

}  // namespace

bool writeCabinet(const char* path, const char* const* sources, const char* const* names,
                  size_t count, char* error, size_t errorCapacity) {
    // With a capacity of 0 the buffer is not touched here, not even for the terminator.
    if (errorCapacity) error[0] = '\0';
    char hostForm[host::HostPathCapacity];
    if (!host::hostPath(path, hostForm, sizeof hostForm))
        return failed(error, errorCapacity, "the path is too long:", path, nullptr);
    GObjectOwner<GCabCabinet> cabinet(gcab_cabinet_new());
    GObjectOwner<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    ErrorOwner added;
    // The folder joins the cabinet while still empty and is filled afterwards through the same
    // object. The output is created only once every source has been added.
    bool written = gcab_cabinet_add_folder(cabinet, folder, &added.error)
                       ? addFiles(folder, sources, names, count, error, errorCapacity) &&
                             writeWhole(cabinet, path, hostForm, error, errorCapacity)
                       : failed(error, errorCapacity, "cannot make", path, added.error);
    // A failed run leaves no partial cabinet behind. The stream is already closed here, since its
    // owner ended with writeWhole.
    if (!written) unlink(hostForm);
    return written;
}

}  // namespace platform
}  // namespace pnd
