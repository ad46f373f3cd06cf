#pragma once

#include <QImage>
#include <QWidget>

// A shipped picture (asset path, e.g. "assets/branding/logo_transparent.png") shown at a height in
// logical pixels, its width following the aspect ratio. Decoded from the smallest copy of the
// asset that is large enough (assets::loadForHeight), and downscaled once per device pixel ratio
// with a proper filter, so it stays crisp on HiDPI screens. A missing asset is null.
class AssetPicture {
public:
    AssetPicture(QString assetPath, int logicalHeight, double devicePixelRatio);

    bool isNull() const { return _source.isNull(); }
    // In logical pixels; a null picture is a square of the height.
    QSize size() const;
    // The bitmap for `devicePixelRatio`, with that ratio set.
    QImage scaledFor(double devicePixelRatio) const;

private:
    QString _path;
    int _height;
    mutable QImage _source;
    mutable QImage _cache;
    mutable double _cacheRatio = 0;
};

// An AssetPicture as a widget of its size. A missing asset leaves the space empty.
class AssetImage : public QWidget {
    Q_OBJECT
public:
    AssetImage(const QString &assetPath, int logicalHeight, QWidget *parent = nullptr);

    bool isNull() const { return _picture.isNull(); }
    QSize sizeHint() const override { return _picture.size(); }
    // The bitmap painted at `devicePixelRatio` (tests look at its size).
    QImage scaledFor(double devicePixelRatio) const { return _picture.scaledFor(devicePixelRatio); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AssetPicture _picture;
};
