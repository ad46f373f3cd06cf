#pragma once

#include <QImage>
#include <QWidget>

// A shipped image (asset path, e.g. "assets/branding/logo_transparent.png") drawn at a height in
// logical pixels, its width following the aspect ratio. Downscaled once per device pixel ratio
// with a proper filter, so it stays crisp on HiDPI screens. A missing asset leaves the space empty.
class AssetImage : public QWidget {
    Q_OBJECT
public:
    AssetImage(const QString &assetPath, int logicalHeight, QWidget *parent = nullptr);

    bool isNull() const { return _source.isNull(); }
    QSize sizeHint() const override;
    // The bitmap painted at `devicePixelRatio` (tests look at its size).
    QImage scaledFor(double devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _source;
    int _height;
    mutable QImage _cache;
    mutable double _cacheRatio = 0;
};
