/*
 * Calls the frame's hooks before and after the awaited call, skipping those left empty; after the
 * wait, the error and busy hooks run only while shown() holds.
 */
#include "core/ui/submit_frame.h"

#include "core/network/api_exception.h"

namespace submit_detail {

bool begin(const SubmitFrame &frame)
{
    if (frame.validate && !frame.validate())
        return false;
    if (frame.onStart)
        frame.onStart();
    if (frame.setBusy)
        frame.setBusy(true);
    return true;
}

bool shown(const SubmitFrame &frame)
{
    return frame.owner && (!frame.isShown || frame.isShown());
}

bool fail(const SubmitFrame &frame, std::exception_ptr error)
{
    const std::optional<QString> message = ApiException::messageIn(error);
    // Decided before shown(), so an unexpected failure propagates even when the owner is gone.
    if (!message && !frame.fallback)
        return true;
    if (shown(frame) && frame.showError)
        frame.showError(message ? *message : frame.fallback());
    return false;
}

void end(const SubmitFrame &frame)
{
    if (shown(frame) && frame.setBusy)
        frame.setBusy(false);
}

} // namespace submit_detail
