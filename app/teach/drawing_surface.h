// The drawing surface of the dataset view (pctSimulation): a picture kept in a backing image in
// the view's own units (the display unit, y upwards), drawn in one of three modes, and an overlay
// in front of it with the point squares, the position marker and the coordinate tip. Lines go
// into the image, so a line drawn twice in invert mode restores the pixels under it; the overlay
// is painted over the image and keyed by point key, so it holds any number of points.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/teach/view_geometry.h"

class QMouseEvent;
class QPainter;

namespace tavlo::teach {

class DrawingSurface : public QWidget {
 public:
  enum class DrawMode { Copy, Invert, Whiteness };

  // Pointer events in view units; squareKey names the point square under a pointer that moves
  // with no button held.
  struct Handlers {
    std::function<void(QMouseEvent&, QPointF, std::optional<int32_t> squareKey)> moved;
    std::function<void(QMouseEvent&, QPointF, std::optional<int32_t> squareKey)> pressed;
    std::function<void(QMouseEvent&)> released;
  };

  explicit DrawingSurface(QWidget* parent = nullptr);
  ~DrawingSurface() override;
  void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

  // A new scale: the image takes the mapping's size and is cleared to the background colour.
  void reset(const ViewMapping& mapping);
  // Clears the image to the background colour.
  void clear();
  const ViewMapping& mapping() const { return mapping_; }
  const QImage& image() const { return image_; }
  QColor background() const;
  QColor foreground() const;

  DrawMode drawMode() const { return mode_; }
  void setDrawMode(DrawMode mode) { mode_ = mode; }
  // Sets a draw mode for the life of a scope; the one before comes back at its end.
  class ModeScope {
   public:
    ModeScope(DrawingSurface& surface, DrawMode mode) : surface_(surface), saved_(surface.mode_) {
      surface.mode_ = mode;
    }
    ~ModeScope() { surface_.mode_ = saved_; }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

   private:
    DrawingSurface& surface_;
    DrawMode saved_;
  };

  // Draws into the image in the current draw mode; each Pen paints until it goes, so that a run
  // of lines (a polyline, the grid) takes one painter.
  class Pen {
   public:
    Pen(DrawingSurface& surface, const QColor& color);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    void setColor(const QColor& color);
    void line(double x1, double y1, double x2, double y2);
    // Text with its top-left corner at (left, top), in copy mode whatever the draw mode.
    void text(double left, double top, const QString& text);

   private:
    DrawingSurface& surface_;
    std::unique_ptr<QPainter> painter_;
  };
  // The size of a text of the surface's font in view units.
  QSizeF textSize(const QString& text) const;

  // ---- The overlay.
  void setSquareSize(double units) { squareSize_ = units; }
  void showSquare(int32_t key, double x, double y, const QString& name);
  void hideSquare(int32_t key);
  bool hasSquare(int32_t key) const { return squares_.count(key) != 0; }
  size_t squareCount() const { return squares_.size(); }
  // A shown square's place in pixels, or an empty rectangle.
  QRect squareRect(int32_t key) const;
  QString squareName(int32_t key) const;
  // The square under a pixel (the last drawn when several overlap), or none.
  std::optional<int32_t> squareAt(const QPoint& pixel) const;

  // The position marker centred on (x, y), diameter `size` in view units.
  void showMarker(double x, double y, double size);
  void hideMarker();
  bool isMarkerVisible() const { return marker_.has_value(); }
  QRect markerRect() const;

  // The coordinate tip: its size for a caption in view units, and showing it with its top-left
  // corner at a view position.
  QSizeF tipSize(const QString& caption) const;
  void showTip(const QPointF& corner, const QString& caption);
  void hideTip();
  bool isTipVisible() const { return tip_.has_value(); }
  QString tipText() const { return tip_ ? tip_->caption : QString(); }
  QRect tipRect() const;

  // The image with the overlay, as the screen shows it.
  QImage composed() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Square {
    double x;
    double y;
    QString name;
    uint64_t order;
  };
  struct Tip {
    QPointF corner;
    QString caption;
  };
  void paintOverlay(QPainter& painter) const;
  QRect squareRect(const Square& square) const;
  QPointF viewOf(const QMouseEvent& event) const;

  Handlers handlers_;
  ViewMapping mapping_;
  QImage image_;
  DrawMode mode_ = DrawMode::Copy;
  QFont tipFont_;
  double squareSize_ = 0;
  std::unordered_map<int32_t, Square> squares_;
  uint64_t squareOrder_ = 0;
  struct Marker {
    double x;
    double y;
    double size;
  };
  std::optional<Marker> marker_;
  std::optional<Tip> tip_;
};

}  // namespace tavlo::teach
