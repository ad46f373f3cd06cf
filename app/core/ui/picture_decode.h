#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Pictures held in memory (an asset, the stored avatar, one fetched from an address), decoded.
//
// Qt's reader, given no format, loads every image plug-in of the system, and the libraries behind
// them (TIFF, WebP, MNG, colour management...), to ask each whether it knows the bytes: about a
// megabyte that stays resident for the rest of the run. The kinds the client meets are told by
// their first bytes instead, so only the reader of that kind is loaded; other bytes still get Qt's
// full detection.
namespace pictures {

// The name of the bytes' kind for QImageReader ("png", "jpeg", "gif", "bmp", "webp"), from their
// signature; empty when it is none of these.
QByteArray formatOf(const QByteArray &bytes);

// The picture in `bytes`, upright (its orientation tag applied); null when it does not decode.
// With a valid `cover`, no larger than needed to cover a box of that size (keeping its aspect
// ratio): a JPEG then decodes at a fraction of its size, which is quicker and smaller too.
QImage decode(const QByteArray &bytes, QSize cover = QSize());

} // namespace pictures
