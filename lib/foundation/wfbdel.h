// Removing a file by a name that is first expanded and, when it names a
// path list, searched.
#pragma once

// Status 0 (or a WF_UNDEF passed over by the expansion), WF_NOFILE when the
// file cannot be removed, or the failing expansion or search status.
void wfbdel(const char* name, int namelen, int* status);
int wfbdel_c(const char* name);
