/*
 * Notes each request in `calls` before failing or answering, so failed ones are recorded too.
 */
#include "support/fake_image_picker.h"

#include <stdexcept>

QCoro::Task<std::optional<QString>> FakeImagePicker::pickImage(ImageSource source, double maxWidth,
                                                               double maxHeight, int imageQuality)
{
    calls.append({source, maxWidth, maxHeight, imageQuality});
    // The exception travels in the task to whoever awaits it.
    if (fails)
        throw std::runtime_error("the file dialog could not be shown");
    co_return chosenPath;
}
