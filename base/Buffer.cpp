#include "base/Buffer.h"

#include <cstdlib>
#include <cstring>

namespace pnd {

Buffer::Buffer() : data_(nullptr), length_(0), capacity_(0) {}

Buffer::~Buffer() { free(data_); }

bool Buffer::owns(const char* text) const {
    return data_ && text >= data_ && text < data_ + capacity_;
}

bool Buffer::reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    size_t grown = capacity_ ? capacity_ * 2 : 64;
    if (grown < capacity) grown = capacity;
    char* bigger = (char*)realloc(data_, grown);
    if (!bigger) return false;
    data_ = bigger;
    capacity_ = grown;
    return true;
}

bool Buffer::set(const char* text) {
    if (owns(text)) {
        // A part of this buffer's own text: move it to the front.
        size_t length = strlen(text);
        memmove(data_, text, length + 1);
        length_ = length;
        return true;
    }
    clear();
    return append(text);
}

bool Buffer::append(const char* text) { return append(text, strlen(text)); }

bool Buffer::append(const char* text, size_t length) {
    // Growing moves the text, and a part of it may be what is appended.
    bool own = owns(text);
    size_t offset = own ? (size_t)(text - data_) : 0;
    if (!reserve(length_ + length + 1)) return false;
    if (own) text = data_ + offset;
    memmove(data_ + length_, text, length);
    length_ += length;
    data_[length_] = '\0';
    return true;
}

bool Buffer::append(char c) { return append(&c, 1); }

void Buffer::clear() {
    length_ = 0;
    if (data_) data_[0] = '\0';
}

}  // namespace pnd
