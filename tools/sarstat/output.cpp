#include "output.hpp"

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

#include "input_error.hpp"

namespace sarstat_cli {

namespace fs = std::filesystem;

namespace {

// Sixteen hex digits for a temporary name. Opening with "x" makes the name
// exclusive; the randomness only makes a clash unlikely.
std::string UniqueSuffix() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return fmt::format("{:016x}", engine());
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), destination_(path) {
  std::error_code ec;
  const fs::file_status existing = fs::status(destination_, ec);  // follows links
  if (fs::exists(existing) && !fs::is_regular_file(existing)) {
    file_.reset(std::fopen(path_.c_str(), "wb"));
    if (!file_) Fail(errno);
    return;
  }
  if (fs::exists(existing) && fs::is_symlink(fs::symlink_status(destination_, ec))) {
    fs::path target = fs::canonical(destination_, ec);
    if (!ec) destination_ = std::move(target);
  }
  const fs::path directory = destination_.parent_path();
  for (int attempt = 0;; ++attempt) {
    temporary_ =
        directory / fmt::format(".{}.{}.tmp", destination_.filename().string(), UniqueSuffix());
    file_.reset(std::fopen(temporary_.c_str(), "wbx"));
    if (file_) break;
    const int error = errno;
    if (error != EEXIST || attempt == 16) {
      temporary_.clear();
      Fail(error);
    }
  }
  if (fs::exists(existing)) fs::permissions(temporary_, existing.permissions(), ec);
}

OutputFile::~OutputFile() {
  file_.reset();
  if (!temporary_.empty()) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
}

void OutputFile::Commit(const std::string& text) {
  if (!file_) throw std::logic_error("OutputFile::Commit called twice");
  if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() ||
      std::fflush(file_.get()) != 0) {
    Fail(errno);
  }
  if (std::fclose(file_.release()) != 0) Fail(errno);
  if (temporary_.empty()) return;
  std::error_code ec;
  fs::rename(temporary_, destination_, ec);
  if (ec) Fail(ec.value());
  temporary_.clear();
}

void OutputFile::Fail(int error) const {
  throw InputError(Located(path_, 0, fmt::format("cannot write: {}", std::strerror(error))));
}

std::optional<OutputFile> OpenOutputFile(const std::string& path, const std::string& input,
                                         const char* option) {
  return OpenOutputFile(path, {input}, option);
}

std::optional<OutputFile> OpenOutputFile(const std::string& path,
                                         std::initializer_list<std::string> inputs,
                                         const char* option) {
  if (path.empty()) return std::nullopt;
  for (const std::string& input : inputs) {
    // Only a regular file can be overwritten; a terminal or pipe may well be
    // both where the table comes from and where the results go.
    std::error_code ec;
    if (!input.empty() && fs::is_regular_file(input, ec) && fs::equivalent(path, input, ec) &&
        !ec) {
      throw InputError(Located(path, 0,
                               fmt::format("{} would overwrite the input table {}; choose another "
                                           "file",
                                           option, input)));
    }
  }
  return std::optional<OutputFile>(std::in_place, path);
}

void WriteFile(const std::string& path, const std::string& text) {
  OutputFile(path).Commit(text);
}

std::string JsonText(const nlohmann::ordered_json& report) {
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string CsvField(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                        text.front() == '\t' || text.back() == '\t'));
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace sarstat_cli
