// The dataset view's drawing surface: the backing image, its draw modes and the overlay.
#include "app/teach/drawing_surface.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavlo::teach {

namespace {
const QColor kSquareColor(0, 0, 255);
const QColor kMarkerColor(255, 0, 0);
const QColor kTipBackground(255, 255, 192);

// An odd number of pixels, so that a square or the marker is centred on its point's pixel.
int pixelLength(double pixels) {
  // Rounding comes first, then the minimum of 1, then the lowest bit is set to make the result
  // odd: 0.2 gives 1, 4.4 gives 4 and then 5, and 5.0 stays 5.
  return std::max(1, static_cast<int>(std::lround(pixels))) | 1;
}
}  // namespace

DrawingSurface::DrawingSurface(QWidget* parent) : QWidget(parent) {
  setObjectName("pctSimulation");
  // Without tracking, Qt sends move events only while a button is held, and mouseMoveEvent() looks
  // for a square only when none is.
  setMouseTracking(true);
  // This tells Qt not to erase the widget before painting, so paintEvent() must cover every pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  tipFont_ = QFont(QStringLiteral("Courier New"));
  tipFont_.setPointSizeF(9.75);
}

DrawingSurface::~DrawingSurface() = default;

QColor DrawingSurface::background() const {
  return palette().color(QPalette::Base);
}

QColor DrawingSurface::foreground() const {
  return palette().color(QPalette::Text);
}

void DrawingSurface::reset(const ViewMapping& mapping) {
  // The overlay is left alone here. Its squares, marker and tip are kept in view units, so they
  // land at their new pixels with the new mapping.
  mapping_ = mapping;
  // At least one pixel each way keeps the image valid when the mapping has no size; a QPainter
  // cannot start on a null image.
  image_ =
      QImage(std::max(1, mapping.width()), std::max(1, mapping.height()), QImage::Format_RGB32);
  clear();
}

void DrawingSurface::clear() {
  image_.fill(background());
  update();
}

// ---- Pen.

DrawingSurface::Pen::Pen(DrawingSurface& surface, const QColor& color)
    : surface_(surface), painter_(std::make_unique<QPainter>(&surface.image_)) {
  // Without smoothing a line touches whole pixels only, so that drawing it again in invert mode
  // hits the same ones.
  painter_->setRenderHint(QPainter::Antialiasing, false);
  // This operation flips the pixels under the line and ignores the pen colour: white turns black,
  // and a second pass turns it white again. It is chosen once, so a mode change during the Pen's
  // life does not alter it.
  if (surface.mode_ == DrawMode::Invert)
    painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
  setColor(color);
}

DrawingSurface::Pen::~Pen() {
  // Qt allows one active painter on an image at a time, so a Pen must be gone before the next one
  // is made on the same surface.
  painter_->end();
  surface_.update();
}

void DrawingSurface::Pen::setColor(const QColor& color) {
  // Whiteness draws with a white pen whatever colour is asked for. The mode is read at each call,
  // unlike the invert operation set in the constructor.
  QPen pen(surface_.mode_ == DrawMode::Whiteness ? QColor(Qt::white) : color);
  pen.setCosmetic(true);
  pen.setWidth(1);
  painter_->setPen(pen);
}

void DrawingSurface::Pen::line(double x1, double y1, double x2, double y2) {
  const ViewMapping& m = surface_.mapping_;
  painter_->drawLine(m.toPixel(x1, y1), m.toPixel(x2, y2));
}

void DrawingSurface::Pen::text(double left, double top, const QString& text) {
  // The operation is saved and put back, so lines drawn after a text in invert mode still invert.
  const QPainter::CompositionMode mode = painter_->compositionMode();
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QPoint corner = surface_.mapping_.toPixel(left, top);
  const QFontMetrics metrics(surface_.font());
  painter_->drawText(QRect(corner, QSize(metrics.horizontalAdvance(text), metrics.height())),
                     Qt::AlignLeft | Qt::AlignTop, text);
  painter_->setCompositionMode(mode);
}

QSizeF DrawingSurface::textSize(const QString& text) const {
  const QFontMetrics metrics(font());
  // Pixels times units per pixel: a text 60 pixels wide at 0.5 units per pixel measures 30 units.
  return {metrics.horizontalAdvance(text) * mapping_.unitsPerPixelX(),
          metrics.height() * mapping_.unitsPerPixelY()};
}

// ---- Overlay.

void DrawingSurface::showSquare(int32_t key, double x, double y, const QString& name) {
  // Showing a key again replaces its square and gives it a new order number, so a square that is
  // moved also goes behind all the others.
  squares_[key] = Square{x, y, name, ++squareOrder_};
  update();
}

void DrawingSurface::hideSquare(int32_t key) {
  if (squares_.erase(key) != 0) update();
}

QRect DrawingSurface::squareRect(const Square& square) const {
  // The side comes from the horizontal scale alone, so the shape stays square on screen even when
  // the two scales differ.
  const int side = pixelLength(mapping_.pixelsX(squareSize_));
  const QPoint centre = mapping_.toPixel(square.x, square.y);
  // With an odd side the halves are equal: side 5 around pixel 10 covers pixels 8 to 12.
  return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

QRect DrawingSurface::squareRect(int32_t key) const {
  const auto found = squares_.find(key);
  return found == squares_.end() ? QRect() : squareRect(found->second);
}

QString DrawingSurface::squareName(int32_t key) const {
  const auto found = squares_.find(key);
  return found == squares_.end() ? QString() : found->second.name;
}

std::optional<int32_t> DrawingSurface::squareAt(const QPoint& pixel) const {
  std::optional<int32_t> hit;
  uint64_t hitOrder = 0;
  // Each new square goes behind the others: the oldest one under the pixel is in front.
  for (const auto& [key, square] : squares_) {
    if (!squareRect(square).contains(pixel)) continue;
    if (!hit || square.order < hitOrder) {
      hit = key;
      hitOrder = square.order;
    }
  }
  return hit;
}

void DrawingSurface::showMarker(double x, double y, double size) {
  marker_ = Marker{x, y, size};
  update();
}

void DrawingSurface::hideMarker() {
  // The repaint is requested only when a marker was showing, which has to be tested before reset()
  // clears it.
  if (marker_) update();
  marker_.reset();
}

QRect DrawingSurface::markerRect() const {
  if (!marker_) return {};
  // Width and height use their own scales, so the marker becomes an ellipse when these differ.
  const int w = pixelLength(mapping_.pixelsX(marker_->size));
  const int h = pixelLength(mapping_.pixelsY(marker_->size));
  const QPoint centre = mapping_.toPixel(marker_->x, marker_->y);
  return {centre.x() - w / 2, centre.y() - h / 2, w, h};
}

QSizeF DrawingSurface::tipSize(const QString& caption) const {
  // The same font as in tipRect() and paintOverlay(), so a caller can place the tip by this size
  // before showing it.
  const QFontMetrics metrics(tipFont_);
  return {metrics.horizontalAdvance(caption) * mapping_.unitsPerPixelX(),
          metrics.height() * mapping_.unitsPerPixelY()};
}

void DrawingSurface::showTip(const QPointF& corner, const QString& caption) {
  tip_ = Tip{corner, caption};
  update();
}

void DrawingSurface::hideTip() {
  if (tip_) update();
  tip_.reset();
}

QRect DrawingSurface::tipRect() const {
  if (!tip_) return {};
  const QFontMetrics metrics(tipFont_);
  return {mapping_.toPixel(tip_->corner.x(), tip_->corner.y()),
          QSize(metrics.horizontalAdvance(tip_->caption), metrics.height())};
}

void DrawingSurface::paintOverlay(QPainter& painter) const {
  // The pointers refer into squares_ and live only for this call, during which the map is not
  // changed.
  std::vector<const Square*> order;
  order.reserve(squares_.size());
  for (const auto& entry : squares_)
    order.push_back(&entry.second);
  // The newest square lies behind the older ones.
  std::sort(order.begin(), order.end(),
            [](const Square* a, const Square* b) { return a->order > b->order; });
  for (const Square* square : order)
    painter.fillRect(squareRect(*square), kSquareColor);
  // The marker is painted after the squares and the tip last, so the tip covers both.
  if (marker_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMarkerColor);
    painter.drawEllipse(markerRect());
  }
  if (tip_) {
    const QRect place = tipRect();
    painter.fillRect(place, kTipBackground);
    painter.setPen(foreground());
    painter.setFont(tipFont_);
    painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, tip_->caption);
  }
}

QImage DrawingSurface::composed() const {
  // A copy is painted on, so the overlay never gets into the backing image, where inverted lines
  // rely on unchanged pixels.
  QImage picture = image_.copy();
  QPainter painter(&picture);
  paintOverlay(painter);
  return picture;
}

void DrawingSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The image is drawn at its own size from the top-left corner, so the fill covers whatever part
  // of the widget lies beyond it.
  painter.fillRect(rect(), background());
  painter.drawImage(0, 0, image_);
  paintOverlay(painter);
}

// ---- Pointer.

QPointF DrawingSurface::viewOf(const QMouseEvent& event) const {
  return mapping_.toView(event.position());
}

void DrawingSurface::mouseMoveEvent(QMouseEvent* event) {
  std::optional<int32_t> square;
  // During a drag no square is looked up, and the handler gets an empty key.
  if (event->buttons() == Qt::NoButton) square = squareAt(event->position().toPoint());
  if (handlers_.moved) handlers_.moved(*event, viewOf(*event), square);
}

void DrawingSurface::mousePressEvent(QMouseEvent* event) {
  // A press looks up the square whichever button it was, unlike a move.
  const std::optional<int32_t> square = squareAt(event->position().toPoint());
  if (handlers_.pressed) handlers_.pressed(*event, viewOf(*event), square);
}

void DrawingSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (handlers_.released) handlers_.released(*event);
}

bool DrawingSurface::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int32_t> square = squareAt(help->pos());
    // Passing the square's rectangle makes Qt take the tool tip away once the pointer leaves that
    // square.
    if (square)
      QToolTip::showText(help->globalPos(), squareName(*square), this, squareRect(*square));
    else
      QToolTip::hideText();
    // The event counts as handled even over an empty spot, so QWidget does not process it as well.
    return true;
  }
  return QWidget::event(event);
}

}  // namespace tavlo::teach
