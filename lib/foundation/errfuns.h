// Fatal errors of the numerical modules: a message with integers substituted
// for its "%" marks, printed on the console, then the run-time stop (exit
// code 0). Texts are blank-padded fields with their lengths.
#pragma once

// Each "%" of the message takes the next value of the list, written in its
// own width. The caller supplies one value per "%" (values may be NULL for a
// message without "%"). Prints
//   " Fatal error in <routine> : "   (only when the routine name is not blank)
//   " <message>"
//   " Program terminated."
// and stops with "Stop - Program terminated." and exit code 0.
[[noreturn]] void errfat(const char* routine, int routinelen, const char* message, int messagelen,
                         const int* values);

// errfat with a one-value list.
[[noreturn]] void errfa1(const char* routine, int routinelen, const char* message, int messagelen,
                         const int* value);

// Returns when index <= maximum; otherwise errfat with
// "Table <table> overflow, index=<index> > max=<maximum>".
void tabchk(const char* routine, int routinelen, const char* table, int tablelen, const int* maximum,
            const int* index);
