#pragma once

namespace platform {

// A rectangular region of laid-out text that one or more paragraphs belong
// to, named by the paragraph styles of those paragraphs. Blocks are objects
// with identity, shared by the paragraph styles that list them; subclasses
// say what a region is and how it is drawn.
class TextBlock {
 public:
  enum class ValueType { absolute, percentage };

  TextBlock();
  virtual ~TextBlock();
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  // The width of the block's content: points, or percent of the container.
  double contentWidth() const { return m_contentWidth; }
  ValueType contentWidthValueType() const { return m_contentWidthValueType; }
  void setContentWidth(double width, ValueType type);

  // The height of the block's content, in points.
  double height() const { return m_height; }
  void setHeight(double height) { m_height = height; }

  // The padding on all four edges, in points.
  double padding() const { return m_padding; }
  void setPadding(double padding) { m_padding = padding; }

 private:
  double m_contentWidth = 0;
  ValueType m_contentWidthValueType = ValueType::absolute;
  double m_height = 0;
  double m_padding = 0;
};

}  // namespace platform
