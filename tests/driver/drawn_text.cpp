/*
 * Paints on a page that has no pixels and collects the text drawn there. drawnText runs the
 * caller's painting through a QPainter on a TextPage, whose TextEngine receives the text items and
 * drops shapes and images. The engine cuts an item at the right edge of the page or clip and
 * appends what fits to one string, which drawnText reads once the painter has ended.
 */
#include "tests/driver/drawn_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <algorithm>

namespace drive {
namespace {

// Keeps the characters of each text item whose right edge lies inside the page and the clip.
class TextEngine : public QPaintEngine {
public:
    explicit TextEngine(QSize size) : QPaintEngine(AllFeatures), size_(size) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        QPainter* p = painter();
        const QTransform m = p->combinedTransform();
        // Page and clip are compared in device pixels, so the clip, which the painter gives in its
        // own coordinates, goes through the transform first.
        double right = size_.width();
        if (p->hasClipping()) right = std::min(right, m.mapRect(p->clipBoundingRect()).right());
        const QString t = item.text();
        const QFontMetricsF fm(item.font());
        // Tries the longest prefix first. With 10 pixels a character from x 0 and the edge at 25,
        // "abcd" ends at 40, then 30, then 20, so "ab" is kept; if not even one character fits,
        // nothing is added.
        for (int n = t.size(); n > 0; --n)
            if (m.map(QPointF(at.x() + fm.horizontalAdvance(t.left(n)), at.y())).x() <= right + 0.5) {
                text += t.left(n);
                return;
            }
    }
    Type type() const override { return User; }

    QString text;

private:
    QSize size_;
};

class TextPage : public QPaintDevice {
public:
    explicit TextPage(QSize size) : size_(size), engine_(size) {}
    ~TextPage() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    QString text() const { return engine_.text; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                // 25.4 mm to the inch at 96 dots, in whole numbers: 960 pixels give 254 mm.
                // Dividing first would cut the factor to 0.
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(m);
        }
    }

private:
    QSize size_;
    mutable TextEngine engine_;
};

}  // namespace

QString drawnText(QSize size, const std::function<void(QPainter&)>& paint) {
    TextPage page(size);
    {
        // The block ends the painter before the text is read and before the page it paints on goes
        // away.
        QPainter p(&page);
        paint(p);
    }
    QString t = page.text();
    while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
    return t;
}

}  // namespace drive
