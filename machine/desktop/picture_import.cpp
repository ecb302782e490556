// Images converted by the image module (image_module.cpp), loaded the first time one is named
// or dropped: the decoder brings over a hundred libraries and about 17 MB, which a run on a
// picture file never needs.
#include "machine/desktop/picture_import.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include "effect/effect.h"
#include "machine/desktop/image_module.h"

namespace {

ImportImageFunction import_function = nullptr;
bool module_tried = false;
std::string module_error;

// Beside the program (the build folder), else where the install put it from the program's
// folder, else (where the program's own path is unknown, as in a root without /proc) where
// it was configured to be installed.
std::string module_path() {
    char* base = SDL_GetBasePath();
    if (!base)
        return RIPPLE_IMAGE_MODULE_INSTALLED;
    const std::string folder = base;
    SDL_free(base);
    const std::string beside = folder + image_module_file;
    if (access(beside.c_str(), F_OK) == 0)
        return beside;
    return folder + RIPPLE_IMAGE_MODULE_FROM_PROGRAM;
}

ImportImageFunction load_module(std::string& error) {
    const std::string path = module_path();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = "cannot load the image module: " + std::string(why ? why : path);
        return nullptr;
    }
    auto function = reinterpret_cast<ImportImageFunction>(dlsym(module, image_module_function));
    if (!function)
        error = "the image module " + path + " has no " + image_module_function;
    return function;
}

} // namespace

namespace desktop {

Conversion convert_image(const std::string& contents, std::vector<uint8_t>& picture,
                         std::string& why) {
    if (!module_tried) {
        module_tried = true;
        import_function = load_module(module_error);
    }
    if (!import_function) {
        // Without the module picture files still work; images are refused with the reason.
        if (!looks_like_image(contents))
            return Conversion::not_image;
        why = "an image, which cannot be converted here: " + module_error;
        return Conversion::failed;
    }
    picture.resize(frame_bytes + palette_bytes);
    char reason[512];
    switch (import_function(contents.data(), contents.size(), picture.data(), picture.size(),
                            reason, sizeof reason)) {
    case image_module_converted:
        return Conversion::converted;
    case image_module_not_image:
        return Conversion::not_image;
    default:
        why = reason;
        return Conversion::failed;
    }
}

} // namespace desktop
