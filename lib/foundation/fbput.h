// Putting single values into the pending record of the current unit.
// Failures go to the unit's last status and its status address.
#pragma once

#include <cstdint>

void fbputl(const std::int32_t* value);          // logical: lowest bit
void fbputc(const char* text, int len);          // first character
void fbputw(const std::int16_t* value);
void fbputi(const std::int32_t* value);
void fbputr(const float* value);
void fbputd(const double* value);
void fbputln(const int* n, const std::int32_t* values);
void fbputwn(const int* n, const std::int16_t* values);
void fbputin(const int* n, const std::int32_t* values);
void fbputrn(const int* n, const float* values);
void fbputdn(const int* n, const double* values);
void fbputcn(const char* text, int len);         // the whole field
void fbputs(const char* text, int len);          // length byte + text
