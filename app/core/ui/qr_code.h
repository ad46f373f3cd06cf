#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A QR code of a text, for authenticator apps to scan: libqrencode with error-correction level L,
// the smallest symbol version that holds the data, 8-bit mode (the text's UTF-8 bytes). Black
// square modules on white, in a white square of `symbolSize` with at least `quietZone` of white
// around the code; the colours are fixed, in the dark theme too, so that scanners read it.
//
// Every module is a whole number of device pixels and starts on the device's pixel grid, at any
// device pixel ratio (1, 1.5, 2): the code stays sharp instead of being a smoothed small bitmap.
// The code is centred, so the white margin grows by what the module grid leaves over.
// Data that cannot be encoded (empty, or too long for any version) leaves the square blank.
class QrCode : public QWidget {
    Q_OBJECT
public:
    explicit QrCode(const QString &data = {}, QWidget *parent = nullptr);
    ~QrCode() override;

    void setData(const QString &data);
    QString data() const { return _data; }
    // Whether the data became a code; false leaves the square blank.
    bool isEncoded() const { return _modulesPerSide > 0; }
    // Modules per side of the symbol (21 for version 1, 4 more per version); 0 when not encoded.
    int modulesPerSide() const { return _modulesPerSide; }
    // Whether the module at (x, y) is dark.
    bool isDark(int x, int y) const;

    // Logical pixels; defaults 180 and 10.
    void setSymbolSize(int size);
    int symbolSize() const { return _size; }
    void setQuietZone(int margin);
    int quietZone() const { return _quietZone; }

    // The square as painted at `scale` device pixels per logical pixel: round(symbolSize * scale)
    // device pixels wide, its device pixel ratio set to `scale`.
    QImage toImage(double scale) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void encode();

    QString _data;
    QByteArray _modules;  // row by row, one byte per module, 1 = dark
    int _modulesPerSide = 0;
    int _size = 180;
    int _quietZone = 10;
    mutable QImage _cache;
    mutable double _cacheScale = 0;
};
