// The library variants of the windowed programs. Both zonelaunch and
// yesnobox call windowed_library_mode first thing in main, before any other
// library call, so that every text of the run has the windowed wording:
//
//   int main(int argc, char** argv) {
//     windowed_library_mode(true);    // zonelaunch; yesnobox passes false
//     ...
//
// It sets these process switches of the foundation library:
// - wildmatch_digit_runs: the file-name matcher with "#" (a run of digits,
//   "##" a literal "#");
// - msg_sentence_errors: the message loader's fatal errors as whole sentences;
// - env_windowed_texts: "LOADING ENVIRONNMENT FILES ...." without the
//   per-file traces, and the windowed text for an unreadable workzone.num;
// - expand_windowed_reports: a "$$" without room is reported like "??";
// - with short_memory_text (zonelaunch only), mem_short_messages: the
//   temporary-allocation failure worded without its size.
#pragma once

void windowed_library_mode(bool short_memory_text);
