#pragma once
// Readers of one member of a saved JSON object; a missing member leaves the output unchanged.
#include <jansson.h>

// Integer or real members, limited to the finite float range; other types change nothing.
void json_load_real(json_t* object, const char* key, float* out);
// True only for JSON true; any other present value reads as false.
void json_load_bool(json_t* object, const char* key, bool* out);
// The integer value cut to 32 bits; a present value that is not an integer reads as 0.
void json_load_unsigned_int(json_t* object, const char* key, unsigned* out);
