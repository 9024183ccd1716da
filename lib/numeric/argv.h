// Command-line access of the numerical programs, over the record layer's
// argument store (recio::init_args must have run, as every main does first).
#pragma once

// Number of arguments after the program name.
int argcount();

// Argument n (0: the program name) into the field, blank-padded and cut to
// len characters; the field is all blank when there is no argument n.
void argval(const int* n, char* field, int len);
