// Unpacking a cabinet on the host with libgcab. The cabinet's bytes are read
// from the packed file into memory (the host unpacks the test sets and the
// demonstration's), every name is placed before anything is written, and
// libgcab writes each file to the path placed for it.
#include <libgcab.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

namespace {

bool readRange(const char* file, unsigned long offset, unsigned long size, void* out) {
    char path[host::HostPathCapacity];
    if (!host::hostPath(file, path, sizeof path)) return false;
    FILE* stream = fopen(path, "rb");
    if (!stream) return false;
    bool read = fseek(stream, (long)offset, SEEK_SET) == 0 && fread(out, 1, size, stream) == size;
    fclose(stream);
    return read;
}

// The host path of `path` from the root, without its leading slash: what
// libgcab makes below the root directory it extracts to.
bool pathBelowRoot(const char* path, char* out, size_t capacity) {
    char converted[host::HostPathCapacity];
    if (!host::hostPath(path, converted, sizeof converted)) return false;
    if (converted[0] == '/') return snprintf(out, capacity, "%s", converted + 1) < (int)capacity;
    char current[host::HostPathCapacity];
    if (!getcwd(current, sizeof current)) return false;
    return snprintf(out, capacity, "%s/%s", current + 1, converted) < (int)capacity;
}

// Asks `place` for every entry and names its file's extraction after it.
CabinetResult placeEntries(GCabCabinet* cabinet, PlaceEntry place, void* context) {
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files((GCabFolder*)g_ptr_array_index(folders, i));
        CabinetResult result = CabinetUnpacked;
        for (GSList* item = files; item && result == CabinetUnpacked; item = item->next) {
            GCabFile* file = (GCabFile*)item->data;
            bool utf8 = gcab_file_get_attributes(file) & GCAB_FILE_ATTRIBUTE_NAME_IS_UTF;
            char path[host::HostPathCapacity], belowRoot[host::HostPathCapacity];
            if (!place(context, gcab_file_get_name(file), utf8, path, sizeof path))
                result = CabinetNameRefused;
            else if (!pathBelowRoot(path, belowRoot, sizeof belowRoot))
                result = CabinetWriteFailed;
            else
                gcab_file_set_extract_name(file, belowRoot);
        }
        g_slist_free(files);
        if (result != CabinetUnpacked) return result;
    }
    return CabinetUnpacked;
}

// A cabinet keeps no modes, and the set's programs must start: every
// unpacked file may be run, as on Windows.
void allowRunning(GCabCabinet* cabinet) {
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files((GCabFolder*)g_ptr_array_index(folders, i));
        for (GSList* item = files; item; item = item->next) {
            char path[host::HostPathCapacity];
            snprintf(path, sizeof path, "/%s", gcab_file_get_extract_name((GCabFile*)item->data));
            chmod(path, 0755);
        }
        g_slist_free(files);
    }
}

}  // namespace

CabinetResult unpackCabinet(const char* file, unsigned long offset, unsigned long size,
                            PlaceEntry place, void* context) {
    void* bytes = g_try_malloc(size ? size : 1);
    if (!bytes) return CabinetWriteFailed;
    if (!readRange(file, offset, size, bytes)) {
        g_free(bytes);
        return CabinetDamaged;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, size, g_free);
    GCabCabinet* cabinet = gcab_cabinet_new();
    GError* error = NULL;
    CabinetResult result = CabinetDamaged;
    if (gcab_cabinet_load(cabinet, stream, NULL, &error)) {
        result = placeEntries(cabinet, place, context);
        if (result == CabinetUnpacked) {
            GFile* root = g_file_new_for_path("/");
            if (!gcab_cabinet_extract(cabinet, root, NULL, NULL, NULL, NULL, &error))
                result = error && error->domain == G_IO_ERROR ? CabinetWriteFailed : CabinetDamaged;
            else
                allowRunning(cabinet);
            g_object_unref(root);
        }
    }
    if (error) g_error_free(error);
    g_object_unref(cabinet);
    g_object_unref(stream);
    return result;
}

}  // namespace platform
}  // namespace pnd
