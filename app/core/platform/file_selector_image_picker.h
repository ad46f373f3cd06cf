#pragma once

#include "core/platform/file_selector.h"
#include "core/platform/platform_info.h"

// The image picker over the file selector: one image file, starting in the user's pictures folder.
// The file selector is looked up at each call, so a picker installed without one fails the call
// (PluginUnavailable), not the installation. The size and quality request is not applied.
class FileSelectorImagePicker : public ImagePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage(ImageSource source, double maxWidth, double maxHeight,
                                                  int imageQuality) override;

    // One group of every file kind that Qt's image plug-ins on this machine read (png, jpg, jpeg,
    // gif, webp, bmp ...): the picture is decoded from its bytes, so what the plug-ins read is
    // what the avatar can show.
    static FileTypeGroup imageFiles();
};
