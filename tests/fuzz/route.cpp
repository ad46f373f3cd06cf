// Locations handed to the router: a path, a query, escapes; and the address that registration
// puts into /verify-email?email=, which must come back unchanged.
#include "fuzz_support.h"

#include "core/router/app_router.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::storedText(data, size);

    const RouteMatch match = RouteMatch::parse(text);
    if (match.location != text)
        fuzz::fail("the location is kept as requested");
    if (match.path.isEmpty())
        fuzz::fail("every location has a path");
    (void)match.queryParameter(QStringLiteral("email"));

    // An address that survives UTF-8 (no lone surrogates) comes back exactly.
    const QString address = text;
    if (QString::fromUtf8(address.toUtf8()) == address) {
        const RouteMatch verify =
            RouteMatch::parse(QStringLiteral("/verify-email?email=") + routes::encodeComponent(address));
        if (verify.path != QLatin1String("/verify-email"))
            fuzz::fail("the encoded address stays in the query");
        if (verify.queryParameter(QStringLiteral("email")) != address)
            fuzz::fail("the encoded address decodes to itself");
    }
    return 0;
}
