// Small pieces shared by the ripple-tool commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tool/output_file.h"

// Prints "ripple-tool CMD: why" and the usage on stderr; returns 2.
int bad_arguments(const char* command, const std::string& why, const char* usage);
// Prints "ripple-tool: path: why" on stderr; returns 1.
int file_error(const std::string& path, const std::string& why);

// A whole number from min to max, digits only.
bool parse_number(const std::string& text, long min, long max, long& value);

// A command's arguments in order, as Unix tools take them: an option with a value as
// "--frames 3" or "--frames=3" ("-o FILE" for the short one), flags, and operands. "--" ends
// the options; "-" is an operand (standard input or output, where the command takes one).
class Arguments {
  public:
    // valued: the options that take a value; flags: those that take none.
    Arguments(int argc, char** argv, std::vector<std::string> valued,
              std::vector<std::string> flags);
    // Steps to the next argument; false at the end, or at a mistake (why() is then set).
    bool next();
    const std::string& option() const { return option_; } // empty for an operand
    const std::string& value() const { return value_; }   // the option's value, or the operand
    const std::string& why() const { return why_; }

  private:
    bool known(const std::vector<std::string>& list, const std::string& name) const;
    int argc_;
    char** argv_;
    int at_ = 0;
    bool options_ended_ = false;
    std::vector<std::string> valued_, flags_;
    std::string option_, value_, why_;
};

// -o FILE, --force and --help (-h): what every command that writes one file takes.
struct OutputOptions {
    std::string path; // the command's default until -o names another
    bool force = false;
    bool help = false;
};
// Takes the current argument of args into output when it is one of those, printing usage
// for --help; false for any other.
bool output_option(const Arguments& args, const char* usage, OutputOptions& output);

// The two checks on a command's one output file, made before it is written, each false after
// a one-line message naming the file (exit status 1): that its path may be written, then
// that its file system has room for bytes.
bool plan_output(const OutputOptions& output, OutputTarget& target);
bool output_has_room(OutputTarget& target, uint64_t bytes);
