// Getting single values from the record last read on the current unit.
// Failures go to the unit's last status and its status address; a failed
// get copies nothing.
#pragma once

#include <cstdint>

void fbgetl(std::int32_t* value);  // 1 or 0
void fbgetc(char* text, int len);  // into its first character
void fbgetw(std::int16_t* value);
void fbgeti(std::int32_t* value);
void fbgetr(float* value);
void fbgetd(double* value);
void fbgetln(const int* n, std::int32_t* values);
void fbgetwn(const int* n, std::int16_t* values);
void fbgetin(const int* n, std::int32_t* values);
void fbgetrn(const int* n, float* values);
void fbgetdn(const int* n, double* values);
void fbgetcn(char* text, int len);  // len characters
void fbgets(char* text, int len);   // blank-padded; WF_TOOSMALL when cut
