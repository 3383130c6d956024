// A rectangle of an image as seen at a magnification.
#pragma once


namespace LizardTech {

// A rectangle of the image as seen at a magnification: position and size are
// in pixels of the image at that magnification.
class LTIScene {
 public:
  LTIScene(double upperLeftCol, double upperLeftRow, double width, double height, double magnification)
      : m_col(upperLeftCol), m_row(upperLeftRow), m_width(width), m_height(height), m_mag(magnification) {}
  double getUpperLeftCol() const { return m_col; }
  double getUpperLeftRow() const { return m_row; }
  double getNumCols() const { return m_width; }
  double getNumRows() const { return m_height; }
  double getMagnification() const { return m_mag; }

 private:
  double m_col, m_row;       // upper-left corner
  double m_width, m_height;  // size
  double m_mag;              // magnification in (0, 1]
};

}  // namespace LizardTech
