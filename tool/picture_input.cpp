// What the commands that read a picture file share.
#include "tool/input_file.h"
#include "tool/tool.h"

bool shape_option(const Arguments& args, OutputShape& shape, std::string& why) {
    if (args.option() == "--aspect") {
        shape.aspect = true;
        return true;
    }
    if (args.option() != "--scale")
        return false;
    long scale = 0;
    if (parse_number(args.value(), 1, max_output_scale, scale))
        shape.scale = static_cast<int>(scale);
    else
        why = "--scale takes a whole number from 1 to " + std::to_string(max_output_scale);
    return true;
}

bool read_picture(const std::string& path, std::vector<uint8_t>& picture, std::string& error) {
    std::string contents;
    if (!read_file_start(path, picture_file_bytes + 1, contents, error))
        return false;
    // The demo makes do with a short file (what it lacks reads as black); a tool that is
    // asked to show or render a picture says when a file is not one.
    if (contents.size() != picture_file_bytes) {
        error = "not a picture file (" +
                (contents.size() > picture_file_bytes ? std::string("more than 64,768")
                                                      : std::to_string(contents.size())) +
                " bytes; a picture file has 64,768)";
        return false;
    }
    picture.assign(contents.begin(), contents.end());
    return true;
}

bool picture_operand(const Arguments& args, std::optional<std::string>& picture_path) {
    if (picture_path)
        return false;
    picture_path = args.value();
    return true;
}

bool read_picture_for_output(const std::string& picture_path, const OutputOptions& output,
                             uint64_t bytes, std::vector<uint8_t>& picture, OutputTarget& target) {
    if (!plan_output(output, target))
        return false;
    std::string error;
    if (!read_picture(picture_path, picture, error)) {
        file_error(picture_path, error);
        return false;
    }
    return output_has_room(target, bytes);
}
