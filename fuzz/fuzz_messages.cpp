// Message and configuration files with name expansion: environ.cfg of the
// home (first part of the input) builds the environment database, a message
// file of the workzone (second part) is loaded, queried and layered, and the
// lines of the third part are expanded as names and resolved along the path
// lists the configuration defines.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/forfile.h"
#include "foundation/messages.h"
#include "fuzz/fuzzkit.h"

namespace {

void messages(const std::string& file) {
  msgdb* db = load_messages(nullptr, file.c_str());
  if (!db) return;
  const int sections = msg_section_count(db);
  for (int s = 0; s < sections && s < 20; ++s) {
    msg_section_name(db, s);
    const int entries = msg_entry_count(db, s);
    for (int n = 0; n <= entries && n < 40; ++n) msg_text(db, s, n);
    msg_value(db, s, "KEY");
    char origin[200];
    msg_origin(origin, static_cast<int>(sizeof origin), db, msg_text(db, s, 1));
  }
  msg_section(db, "var");
  load_messages(db, file.c_str());  // the same file layered on top
  msgdb_unescape(db);
  msgdb_free(db);
}

void names(std::string_view lines) {
  load_environ();
  getvar("TVRLANG");
  getpath("TXT");
  int count = 0;
  while (!lines.empty() && count++ < 8) {
    std::size_t end = lines.find('\n');
    std::string line(lines.substr(0, end));
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (line.size() > 1000) line.resize(1000);
    std::vector<char> field(1200, ' ');
    std::memcpy(field.data(), line.data(), line.size());
    int st = 0;
    expfile(field.data(), &st, static_cast<int>(field.size()));
    std::vector<char> direct(line.begin(), line.end());
    direct.resize(1200, '\0');
    resolve_name(direct.data(), static_cast<int>(direct.size()));
    std::vector<char> out(300, ' ');
    resolve_name_f(line.data(), static_cast<int>(line.size()), out.data(),
                   static_cast<int>(out.size()), &st);
  }
}

}  // namespace

FUZZ_SEEDS(out) {
  // The files as the project stores them: a database built, changed and
  // stored by the message module.
  msgdb* db = msgdb_new();
  int s = msg_add_section(db, "var");
  set_parameter(db, s, "TVRLANG = fr");
  set_parameter(db, s, "DATA = $TVRZONE/data");
  s = msg_add_section(db, "path");
  set_parameter(db, s, "TXT = $TVRHOME/txt ?DATA");
  s = msg_add_section(db, "messages");
  set_message(db, s, 1, "first message ## not a comment");
  set_message(db, s, 2, "second with \\t escape");
  const std::string cfg = fuzzkit::zone_file("environ.cfg");
  store_messages(db, cfg.c_str());
  msgdb_free(db);
  const std::string env = fuzzkit::get("environ.cfg");
  out.add(fuzzkit::join({env,
                         "[one]\r\nKEY = value\r\n/if TVRLANG == fr\r\nfrench\r\n/else\r\n"
                         "other\r\n/endif\r\n# comment\r\n[two]\r\n+\r\nline\r\n",
                         "$TVRZONE/a//b\\c\n?TXT/texte.$TVRLANG\n${DATA}/x\n?(NOPE)/y\n$$x??y"}));
  // The configuration of the installation.
  out.add(fuzzkit::join({fuzzkit::get(TVR_SOURCE_DIR "/install/config/environ.cfg"),
                         fuzzkit::get(TVR_SOURCE_DIR "/install/txt/textg.en"), "?TXT/textg.en"}));
}

FUZZ_INPUT(data, size) {
  const auto parts = fuzzkit::split(data, size, 3);
  fuzzkit::put(fuzzkit::home() + "/config/environ.cfg", parts[0]);
  fuzzkit::put("messages.txt", parts[1]);
  FUZZ_GUARDED(messages(fuzzkit::zone_file("messages.txt")));
  FUZZ_GUARDED(names(parts[2]));
}
