// Variables, path lists, the layered environment database, the
// configuration and text databases, and the numbered temporary directory.
#include "foundation/environ.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/expand.h"
#include "foundation/forfile.h"
#include "foundation/messages.h"
#include "foundation/textfield.h"
#include "foundation/tvrerr.h"

static const char sccs_id[] = "@(#) environ 1.1 TALVOR";

namespace {

bool g_windowed = false;  // env_windowed_texts

msgdb* g_env = nullptr;
msgdb* g_cfg = nullptr;
msgdb* g_txt = nullptr;
bool g_loading = false;   // the environment database is being built
std::string g_tmpdir;     // the temporary directory once computed
bool g_tmp_busy = false;  // the temporary directory is being computed

// Expands and normalises a file name or list expression into out (trailing
// blanks cut). The work area grows with the text; out keeps the text as the
// expansion left it. Returns the expansion's status.
int expand_file(const std::string& text, std::string& out) {
  for (size_t size : {size_t{4096}, size_t{65536}, size_t{1} << 20}) {
    if (text.size() + 2 > size) continue;
    std::vector<char> buf(size, '\0');
    std::memcpy(buf.data(), text.data(), text.size());
    int st = expfile_c(buf.data(), static_cast<int>(size));
    if (st == WF_TOOSMALL && size < (size_t{1} << 20)) continue;
    out = buf.data();
    return st;
  }
  out = text;
  return WF_TOOLONG;
}

// The entries of a directory list: separated by blanks, commas or
// semicolons, empty ones passed over, one trailing separator dropped.
std::vector<std::string> list_entries(const std::string& list) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < list.size()) {
    size_t j = list.find_first_of(" ,;", i);
    if (j == std::string::npos) j = list.size();
    std::string e = list.substr(i, j - i);
    if (e.size() > 1 && (e.back() == '/' || e.back() == '\\')) e.pop_back();  // a lone "/" stays
    if (!e.empty()) out.push_back(e);
    i = j + 1;
  }
  return out;
}

std::string folded(const std::string& path) {
  std::vector<char> buf(path.size() + 1);
  return fold_separators(path.c_str(), buf.data(), buf.size()) ? std::string(buf.data()) : path;
}

// Loads "entry/name" of every entry on top of db, from the last entry to
// the first.
msgdb* load_entries(msgdb* db, const std::string& list, const std::string& name) {
  std::vector<std::string> entries = list_entries(list);
  for (size_t i = entries.size(); i-- > 0;) {
    std::string file = entries[i] + "/" + name;
    db = load_messages(db, file.c_str());
  }
  return db ? db : msgdb_new();
}

// Key of section "section" of the environment database, trailing
// characters of codes 0 to 32 cut in place.
const char* envdb_value(const char* section, const char* key) {
  if (!g_env && !g_loading) load_environ();
  if (!g_env) return nullptr;
  const char* v = msg_value(g_env, msg_section(g_env, section), key);
  if (!v) return nullptr;
  char* w = const_cast<char*>(v);
  w[textfield::trim_controls(w).size()] = '\0';
  return v;
}

const char* db_value(msgdb* db, const char* section, const char* key) {
  if (!db || !section || !key) return nullptr;
  return msg_value(db, msg_section(db, section), key);
}

std::string cut_trailing(const std::string& s) { return std::string(textfield::trim_controls(s)); }

// The first line of a file; false when nothing could be read.
bool first_line_of_fd(int fd, std::string& line) {
  line.clear();
  char buf[512];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at > 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') return true;
      line.push_back(buf[i]);
    }
    at += n;
  }
}

bool write_all(int fd, const std::string& text, off_t at) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The number text of a numbered workzone (its workzone.num).
std::string read_workzone_number(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) err_fatalf("Error opening file '%s' for read access\n", path.c_str());
  std::string line;
  bool got = first_line_of_fd(fd, line);
  close(fd);
  line = cut_trailing(line);
  if (!got) {
    if (g_windowed) err_fatalf("Error reading '%s' file\n", path.c_str());
    err_fatalf("Error reading file '%s'\n", path.c_str());
  }
  return line;
}

// Writes the workzone's workzone.num so that it appears whole or not at
// all: through a file of its own, renamed into place.
void write_workzone_number(const std::string& path, const std::string& number) {
  std::string tmp = path + "." + std::to_string(static_cast<long>(::getpid())) + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  if (ok) {
    ok = write_all(fd, number + "\r\n", 0);
    if (close(fd) != 0) ok = false;
  }
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(tmp.c_str());
    err_fatalf("Error creating '%s' file\n", path.c_str());
  }
}

// Draws the next number from the shared counter for the workzone whose
// workzone.num is zone_file, under an exclusive lock of the counter, so that
// two processes never draw the same number and two first uses of one
// workzone share its number.
std::string draw_number(const std::string& zone_file) {
  std::string counter;
  const char* conf = "$TVRCONF/workzone.num";
  int st = expand_file(conf, counter);
  if (st != WF_OK) {
    err_tracef("%s expansion error : %d", conf, st);
    if (expand_file("$TVRHOME/client/tvrconf/workzone.num", counter) != WF_OK)
      err_fatalf("TVRHOME is not defined\n");
  }
  int fd = open(counter.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) err_fatalf("Error reading '%s' file\n", counter.c_str());
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  // On a file system without record locks the numbering goes on unlocked.
  while (fcntl(fd, F_SETLKW, &lk) != 0 && errno == EINTR) {
  }

  // Another process may have numbered this workzone while we waited.
  if (file_exists(zone_file.c_str())) {
    close(fd);
    return read_workzone_number(zone_file);
  }

  std::string line;
  if (!first_line_of_fd(fd, line)) {
    close(fd);
    err_fatalf("Error reading '%s' file\n", counter.c_str());
  }
  char* end = nullptr;
  unsigned long long v = std::strtoull(line.c_str(), &end, 16);
  if (end == line.c_str()) v = 0;
  uint32_t next = static_cast<uint32_t>(v) + 1u;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(next));
  if (!write_all(fd, std::string(text) + "\n", 0)) {
    close(fd);
    err_fatalf("Error writing '%s' file\n", counter.c_str());
  }
  write_workzone_number(zone_file, text);
  close(fd);  // releases the lock
  return text;
}

// "$" and "?" of a text read from a file are kept as plain characters.
std::string literal(const std::string& s) {
  std::string out;
  for (char c : s) {
    out.push_back(c);
    if (c == '$' || c == '?') out.push_back(c);
  }
  return out;
}

void make_temp_directory(const std::string& dir) {
  // Another process may be creating the same directories at this moment:
  // what it made in between makes a second attempt go further.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (is_dir(dir.c_str())) return;
    if (make_dirs(dir.c_str()) == 0) return;
  }
  if (!is_dir(dir.c_str())) err_fatalf("Could not create temporary directory '%s'", dir.c_str());
}

const char* temp_directory() {
  if (const char* given = std::getenv("TVRTMPDIR")) return given;
  if (!g_tmpdir.empty()) {
    make_temp_directory(g_tmpdir);
    return g_tmpdir.c_str();
  }
  // $TMP inside the values it is made of: undefined there.
  if (g_tmp_busy) return nullptr;
  struct Busy {
    Busy() { g_tmp_busy = true; }
    ~Busy() { g_tmp_busy = false; }
  } busy;

  std::string zone_file;
  if (expand_file("$TVRZONE/workzone.num", zone_file) != WF_OK)
    err_fatalf("TVRZONE is not defined\n");
  std::string number = file_exists(zone_file.c_str()) ? read_workzone_number(zone_file)
                                                      : draw_number(zone_file);
  std::string dir;
  if (expand_file("$TVRTMP/" + literal(number), dir) != WF_OK) return nullptr;
  dir = cut_trailing(dir);
  make_temp_directory(dir);
  g_tmpdir = dir;
  return g_tmpdir.c_str();
}

void write_text(char* out, int size, const char* text) {
  if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", text);
}

}  // namespace

const char* getvar(const char* name) {
  (void)sccs_id;
  if (!name) return nullptr;
  if (std::strcmp(name, "TMP") == 0) return temp_directory();
  if (const char* v = std::getenv(name)) return v;
  return envdb_value("var", name);
}

const char* getpath(const char* name) {
  if (!name) return nullptr;
  std::string env = std::string(name) + "PATH";
  if (const char* v = std::getenv(env.c_str())) return v;
  return envdb_value("path", name);
}

int var_origin(char* out, int size, const char* name, const char* value) {
  write_text(out, size, "");
  if (!name) return 0;
  if (std::strcmp(name, "TMP") == 0) {
    write_text(out, size,
               std::getenv("TVRTMPDIR") ? "from environment variable TVRTMPDIR" : "set by program");
  } else if (std::getenv(name)) {
    write_text(out, size, "from environment");
  } else {
    msg_origin(out, size, g_env, value);
  }
  return 0;
}

int path_origin(char* out, int size, const char* name, const char* value) {
  write_text(out, size, "");
  if (!name) return 0;
  std::string env = std::string(name) + "PATH";
  if (std::getenv(env.c_str())) {
    std::string t = "from environment '" + env + "'";
    write_text(out, size, t.c_str());
  } else {
    msg_origin(out, size, g_env, value);
  }
  return 0;
}

int env_windowed_texts(int flag) {
  int old = g_windowed ? 1 : 0;
  g_windowed = flag != 0;
  return old;
}

void load_environ() {
  if (g_env || g_loading) return;
  g_loading = true;
  if (g_windowed) err_tracef("LOADING ENVIRONNMENT FILES ....");
  else err_tracef("LOADING ENVIRONMENT FILES ....");
  int verbose = err_verbose(0);

  const char* home = std::getenv("TVRHOME");
  if (!home) err_fatalf("The environment variable '%s' is not defined\n", "TVRHOME");
  std::string root(home);
  if (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  const std::string inst = root + "/config/environ.cfg";
  if (!g_windowed) err_tracef("loading configuration file '%s'", inst.c_str());
  msgdb* db = load_messages(nullptr, inst.c_str());
  if (!db) err_fatalf("Error loading '%s'\n", inst.c_str());
  g_env = db;

  int storable = msg_storable(0);
  int var = msg_section(db, "var");
  if (var >= 0) {
    set_parameter(db, var, "WINDOWS = 1");
    set_parameter(db, var, "PC = 1");
  }
  msg_storable(storable);

  const std::string inst_key = folded(inst);
  auto env_list = []() {
    std::string list;
    if (expand_file("?ENV", list) != WF_OK) err_fatalf("Error loading 'environ.cfg' files\n");
    return list_entries(list);
  };

  // The last entry of ENV that is not the installation's own layer.
  std::vector<std::string> entries = env_list();
  std::string first_layer;
  for (size_t i = entries.size(); i-- > 0;) {
    std::string file = entries[i] + "/environ.cfg";
    if (folded(file) == inst_key) continue;
    first_layer = file;
    break;
  }
  if (!first_layer.empty()) {
    if (!g_windowed) err_tracef("loading configuration file '%s'", first_layer.c_str());
    if (!load_messages(g_env, first_layer.c_str()))
      err_fatalf("Error loading '%s'\n", first_layer.c_str());

    // That layer may have changed ENV: the remaining layers follow the new
    // list, from its last entry that was not loaded yet to its first.
    entries = env_list();
    const std::string first_key = folded(first_layer);
    size_t k = entries.size();
    while (k > 0) {
      std::string key = folded(entries[k - 1] + "/environ.cfg");
      if (key != inst_key && key != first_key) break;
      --k;
    }
    for (size_t i = k; i-- > 0;) {
      std::string file = entries[i] + "/environ.cfg";
      load_messages(g_env, file.c_str());
    }
  }

  err_verbose(verbose);
  err_tracef("LOADING ENVIRONMENT FILES ....done.");
  g_loading = false;
}

msgdb* load_along_list(msgdb* db, const char* list, const char* name) {
  std::string l, n;
  expand_file(list ? list : "", l);
  expand_file(name ? name : "", n);
  return load_entries(db, cut_trailing(l), cut_trailing(n));
}

int load_cfgdb(const char* name, const char* list) {
  if (!name || !*name) return 0;
  std::string l, n;
  if (expand_file(list ? list : "", l) != WF_OK || expand_file(name, n) != WF_OK) return -1;
  g_cfg = load_entries(g_cfg, cut_trailing(l), cut_trailing(n));
  return g_cfg ? 0 : -1;
}

const char* cfg_value(const char* section, const char* key) { return db_value(g_cfg, section, key); }

int load_txtdb(const char* file, const char* dir) {
  if (!file || !dir) return -1;
  std::string name = std::string(dir) + "/" + file;
  std::vector<char> buf(name.size() + 8192, ' ');
  int st = WF_OK;
  resolve_name_f(name.data(), static_cast<int>(name.size()), buf.data(),
                 static_cast<int>(buf.size()), &st);
  if (st != WF_OK) return -1;
  std::string resolved = cut_trailing(std::string(buf.data(), buf.size()));
  g_txt = load_messages(g_txt, resolved.c_str());
  return g_txt ? 0 : -1;
}

const char* txt_message(const char* section, int n) {
  if (!g_txt || !section) return nullptr;
  return msg_text(g_txt, msg_section(g_txt, section), n);
}

const char* txt_value(const char* section, const char* key) { return db_value(g_txt, section, key); }

int envdb_free() {
  msgdb_free(g_env);
  g_env = nullptr;
  return 0;
}

int cfgdb_free() {
  msgdb_free(g_cfg);
  g_cfg = nullptr;
  return 0;
}

int txtdb_free() {
  msgdb_free(g_txt);
  g_txt = nullptr;
  return 0;
}

msgdb* envdb() { return g_env; }
msgdb* cfgdb() { return g_cfg; }
msgdb* txtdb() { return g_txt; }

void environ_reset_for_tests() {
  envdb_free();
  cfgdb_free();
  txtdb_free();
  g_loading = false;
  g_tmpdir.clear();
  g_tmp_busy = false;
}
