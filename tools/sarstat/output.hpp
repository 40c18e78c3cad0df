// Writing the program's results: its files, and the text of a JSON report.
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sarstat_cli {

// A result file that is either left as it was or holds the whole new text.
// The text is written under a temporary name in the same directory (a hidden
// ".NAME.XXXXXXXXXXXXXXXX.tmp") and renamed into place by Commit; destroyed
// without a successful Commit, the temporary is removed and a file already at
// the path is untouched. Replacing a file keeps its permissions, and a path
// that is a symbolic link has its target replaced. A path that exists but is
// not a regular file (a device, a pipe) is written in place, since renaming
// over it would replace it. Errors throw InputError "PATH: cannot write: ...".
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes `text` and moves the file into place; call once.
  void Commit(const std::string& text);

 private:
  [[noreturn]] void Fail(int error) const;

  std::string path_;                   // as the user named it, for messages
  std::filesystem::path destination_;  // the file replaced: path_, or its link's target
  std::filesystem::path temporary_;    // empty when written in place or once renamed
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
};

// Opens the output file that `option` names, or none when `path` is empty.
// Refuses, before anything is written, a path that is the input table
// itself (the same file, however spelt or linked).
std::optional<OutputFile> OpenOutputFile(const std::string& path, const std::string& input,
                                         const char* option);
// The same for a command that reads several tables (an empty name is no
// table): the path may be none of them.
std::optional<OutputFile> OpenOutputFile(const std::string& path,
                                         std::initializer_list<std::string> inputs,
                                         const char* option);

// Writes `text` to the file through an OutputFile.
void WriteFile(const std::string& path, const std::string& text);

// A CSV field: quoted when it holds a comma, a quote, a line break or
// surrounding spaces, so that the reader gives the same text back.
std::string CsvField(const std::string& text);

// The report as JSON text, indented by two. Never throws: text that is not
// UTF-8 (a file name given on the command line may be any bytes) has each
// such byte replaced by U+FFFD.
std::string JsonText(const nlohmann::ordered_json& report);

}  // namespace sarstat_cli
