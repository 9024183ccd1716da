// Variables, path lists, the environment database (the layered environ.cfg
// files), the configuration and text databases, and the per-workzone
// temporary directory (the variable TMP).
#pragma once

struct msgdb;

// The value of a variable: the process environment, else section "var" of
// the environment database (loaded on first need). "TMP" is always the
// temporary directory. NULL when undefined. The pointer stays valid until
// the database next changes.
const char* getvar(const char* name);

// The value of path list NAME: environment variable NAME + "PATH", else key
// NAME of section "path". NULL when undefined.
const char* getpath(const char* name);

// Where a value returned by getvar/getpath came from, written into out
// (size characters, NUL-terminated, cut to fit): "from environment",
// "from environment variable TVRTMPDIR", "from environment '%s'",
// "from '%s' line %d" or "set by program". Returns 0.
int var_origin(char* out, int size, const char* name, const char* value);
int path_origin(char* out, int size, const char* name, const char* value);

// Builds the environment database from $TVRHOME/config/environ.cfg and the
// environ.cfg of every directory of the path list ENV (does nothing when it
// exists already). Failures are fatal.
void load_environ();

// The traces and texts of the windowed programs (for the whole process): the
// first trace of load_environ reads "LOADING ENVIRONNMENT FILES ....", the
// "loading configuration file" traces are not issued, and a workzone's
// workzone.num that cannot be read is reported as "Error reading '<file>'
// file\n". Sets the switch to (flag != 0), returns the previous setting; off
// at start.
int env_windowed_texts(int flag);

// Loads the file "entry/name" of every entry of the list on top of db, from
// the last entry to the first; returns db, or a new empty database when db
// was NULL and nothing was loaded.
msgdb* load_along_list(msgdb* db, const char* list, const char* name);

// Configuration database, loaded along a directory list: 0 or -1.
int load_cfgdb(const char* name, const char* list);
const char* cfg_value(const char* section, const char* key);

// Text database of the windowed programs: resolves "dir/file" and loads it
// on top: 0 or -1.
int load_txtdb(const char* file, const char* dir);
const char* txt_message(const char* section, int n);
const char* txt_value(const char* section, const char* key);

// Release a database and forget it. Return 0.
int envdb_free();
int cfgdb_free();
int txtdb_free();

// The databases themselves (NULL before they are loaded).
msgdb* envdb();
msgdb* cfgdb();
msgdb* txtdb();

// Forgets every process-wide cache of this module (the three databases and
// the temporary directory), so that a test starts from a clean state.
void environ_reset_for_tests();
