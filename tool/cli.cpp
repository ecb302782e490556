/*
 * Walks a command line and turns mistakes into messages and exit statuses: 2 for bad arguments, 1
 * for trouble with a file. A command calls Arguments::next() in a loop and offers each argument to
 * output_option() before its own handlers. When the loop ends, it must look at why() to tell the
 * end from a mistake. plan_output() and output_has_room() then check the target, printing the
 * reason themselves.
 */
#include "tool/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

int bad_arguments(const char* command, const std::string& why, const char* usage) {
    std::fprintf(stderr, "ripple-tool %s: %s\n%s", command, why.c_str(), usage);
    return 2;
}

int file_error(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "ripple-tool: %s: %s\n", path.c_str(), why.c_str());
    return 1;
}

bool parse_number(const std::string& text, long min, long max, long& value) {
    // At most 18 digits always fit a 64-bit long, so strtol() cannot overflow. Signs and spaces
    // are refused too, and value is left untouched on failure.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < min || v > max)
        return false;
    value = v;
    return true;
}

Arguments::Arguments(int argc, char** argv, std::vector<std::string> valued,
                     std::vector<std::string> flags)
    : argc_(argc), argv_(argv), valued_(std::move(valued)), flags_(std::move(flags)) {}

bool Arguments::known(const std::vector<std::string>& list, const std::string& name) const {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool Arguments::next() {
    option_.clear();
    value_.clear();
    if (at_ >= argc_)
        return false;
    std::string arg = argv_[at_++];
    // A "--" in last place is simply the end, with no mistake set. Otherwise the argument after it
    // is an operand, even if it starts with a dash.
    if (!options_ended_ && arg == "--") {
        options_ended_ = true;
        if (at_ >= argc_)
            return false;
        arg = argv_[at_++];
    }
    if (options_ended_ || arg.size() < 2 || arg[0] != '-') {
        value_ = arg;
        return true;
    }
    // Only names with two dashes are split at "=": "--frames=3" gives "--frames" and "3", while
    // "-o=x" is looked up whole. With npos, substr() takes the entire argument.
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    if (known(valued_, name)) {
        option_ = name;
        if (equals != std::string::npos) {
            value_ = arg.substr(equals + 1);
            return true;
        }
        if (at_ >= argc_) {
            why_ = "option '" + name + "' needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like, so "-o --force" names a file called
        // "--force".
        value_ = argv_[at_++];
        return true;
    }
    if (known(flags_, name)) {
        if (equals != std::string::npos) {
            why_ = "option '" + name + "' takes no value";
            return false;
        }
        option_ = name;
        return true;
    }
    why_ = "unknown option '" + name + "'";
    return false;
}

bool output_option(const Arguments& args, const char* usage, OutputOptions& output) {
    const std::string& option = args.option();
    if (option == "--help" || option == "-h") {
        std::printf("%s", usage);
        output.help = true;
    } else if (option == "-o") {
        output.path = args.value();
    } else if (option == "--force") {
        output.force = true;
    } else {
        return false;
    }
    return true;
}

bool plan_output(const OutputOptions& output, OutputTarget& target) {
    std::string error;
    if (plan_file_output(output.path, output.force, target, error))
        return true;
    file_error(output.path, error);
    return false;
}

bool output_has_room(OutputTarget& target, uint64_t bytes) {
    // outputs_fit() works from the target, so the size and file count have to be filled in first.
    target.bytes = bytes;
    target.files = 1;
    std::string failed, error;
    if (outputs_fit({target}, failed, error))
        return true;
    file_error(failed, error);
    return false;
}
