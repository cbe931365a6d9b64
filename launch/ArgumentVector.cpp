/*
 * Grows a heap array of copied strings that can go to a program start as it stands, since each
 * successful add puts the null behind the new last element. After the first failed allocation
 * every later add does nothing, so one check of complete() after the last add covers them all.
 */
#include "launch/ArgumentVector.h"

#include <cstdlib>
#include <cstring>

namespace pnd {

ArgumentVector::ArgumentVector() : items_(nullptr), count_(0), capacity_(0), complete_(true) {
    // Room for the terminating null from the start, so elements() never fails.
    items_ = (char**)malloc(8 * sizeof(char*));
    if (items_) {
        capacity_ = 8;
        items_[0] = nullptr;
    } else {
        complete_ = false;
    }
}

ArgumentVector::~ArgumentVector() {
    for (size_t i = 0; i < count_; ++i) free(items_[i]);
    free(items_);
}

void ArgumentVector::add(const char* text) { add(text, strlen(text)); }

void ArgumentVector::add(const char* text, size_t length) {
    if (!complete_) return;
    // The new element and the null behind it both need a slot: at capacity 8 the seventh element
    // still fits (6 + 2), and the eighth doubles the array to 16.
    if (count_ + 2 > capacity_) {
        char** bigger = (char**)realloc(items_, capacity_ * 2 * sizeof(char*));
        if (!bigger) {
            complete_ = false;
            return;
        }
        items_ = bigger;
        capacity_ *= 2;
    }
    char* copy = (char*)malloc(length + 1);
    if (!copy) {
        complete_ = false;
        return;
    }
    memcpy(copy, text, length);
    copy[length] = '\0';
    items_[count_++] = copy;
    items_[count_] = nullptr;
}

void ArgumentVector::addWords(const char* text) {
    const char* word = text;
    for (;;) {
        const char* blank = strchr(word, ' ');
        if (!blank) {
            add(word);
            return;
        }
        add(word, (size_t)(blank - word));
        word = blank + 1;
    }
}

const char* const* ArgumentVector::elements() const { return items_; }

}  // namespace pnd
