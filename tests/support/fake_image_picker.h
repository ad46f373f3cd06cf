#pragma once

#include "core/platform/platform_info.h"

#include <QList>
#include <QString>

#include <optional>

// An image picker that hands back a scripted path (nothing: the user cancelled) and records
// what it was asked for.
class FakeImagePicker : public ImagePicker {
public:
    struct Call {
        ImageSource source;
        double maxWidth;
        double maxHeight;
        int imageQuality;
    };

    QCoro::Task<std::optional<QString>> pickImage(ImageSource source, double maxWidth, double maxHeight,
                                                  int imageQuality) override;

    std::optional<QString> chosenPath;
    bool fails = false;  // the dialog itself fails
    QList<Call> calls;
};
