// Opening an input file that must be a regular file: a picture or a text. What is not one is
// refused before it is opened for reading: opening a FIFO waits for a writer that may never
// come, a device may give bytes for ever or wait on its driver, and a directory holds no
// bytes at all.
#pragma once

#include <cstdio>

// Opens `path` with the fopen mode `mode` ("rb", "rt") when it is a regular file. Null when
// it cannot be had: *kind then says what it is instead (gfx_file_kind: "a FIFO") when it
// exists but is no regular file, and is null when it could not be looked at or opened
// (errno says why).
FILE* gfx_open_regular_file(const char* path, const char* mode, const char** kind);

// What a file of the stat mode `mode` is, for messages: "a regular file", "a directory",
// "a FIFO", "a character device", "a block device", "a socket" or "something else".
const char* gfx_file_kind(unsigned mode);
