// Date, time, platform code and processor count of the numerical programs.
// Every argument is passed by address.
#pragma once

// The platform code of this build.
constexpr int OS_PLATFORM_CODE = 4;

// Local time of the clock seam (platform::now_seconds): hms[0..2] = hour,
// minute, second; 99, 99, 99 when no local time can be had.
void ostime(int* hms);

// Local date: dmy[0..2] = day, month (1 to 12), four-digit year; 99, 99,
// 9999 when no local time can be had.
void osdate(int* dmy);

// The platform code: always OS_PLATFORM_CODE.
void osmachine(int* code);

// Sets value to 1.
void osconst(int* value);

// The family of a platform code: 1 and 10 give 1, 2 gives 2, 3 to 8 give 3,
// any other code 0.
void osfamily(const int* code, int* family);

// 1 for the platform codes 1, 2, 4, 5, 8 and 10, else 0.
int ostest(const int* code);

// Number of online processors (sysconf): asked on the first call and kept
// once it is positive; a failed inquiry (-1) is returned and asked again on
// the next call.
int osnproc();

// Always -1.
int osnone();
