// Base64 of RFC 4648 (standard alphabet, '=' padding).
#pragma once

// Encodes length bytes into a newly allocated NUL-terminated text handed out
// through out; the caller frees it with free(). Returns the text's length, or
// -1 when the allocation fails (out is then left untouched).
int base64_encode(const void* data, unsigned length, char** out);

// Decodes a NUL-terminated text, group of four characters by group, into out,
// which holds capacity bytes. Decoding stops without error at a group that
// starts outside the alphabet (a line end, the terminator) and after a padded
// group. Returns the bytes written, or -1 for a malformed group or when the
// output would exceed capacity. Writes no terminating NUL.
int base64_decode(const char* text, void* out, unsigned capacity);
