// A fresh directory per test for the record I/O tests, with whole-file
// helpers. Every unit is closed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "recio/unit.h"

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    char tmpl[] = "/tmp/recio-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  std::string bytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool present(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

  // In the child of a death test: standard output (or error) into a file
  // of the test directory, read by the parent afterwards.
  void stdout_to(const std::string& name) const {
    std::fflush(stdout);
    if (!std::freopen(path(name).c_str(), "w", stdout)) std::_Exit(3);
  }
  void stderr_to(const std::string& name) const {
    if (!std::freopen(path(name).c_str(), "w", stderr)) std::_Exit(3);
  }

  std::string dir_;
};
