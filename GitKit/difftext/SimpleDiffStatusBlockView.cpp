/*
 * Turns a status block's attributed message into HTML for a child label. setBlock binds the block
 * through the base, reads it back, asks it for its text and refills the label, so a recycled view
 * keeps nothing of its former block. The label's colour is set apart from the text, at
 * construction and again when the palette changes.
 */
#include "GitKit/difftext/SimpleDiffStatusBlockView.h"

#include "GitKit/difftext/SimpleDiffStatusBlock.h"
#include "GitKit/difftext/UnreadableBlock.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"

#include <QEvent>
#include <QFont>
#include <QLabel>

namespace vantry {

namespace {

using platform::TextRange;

// The message as the label's rich text, each run in its own face, centred.
QString richTextOf(const platform::AttributedString& message) {
  QString html = QStringLiteral("<p align=\"center\" style=\"margin:0\">");
  // Walks the message run by run: the lookup fills `run` with the stretch that shares one font.
  // With runs of 10 and 5 characters, the index goes 0, 10, 15 and the loop ends; an empty message
  // gives an empty paragraph.
  for (qsizetype index = 0; index < message.length();) {
    TextRange run;
    const auto font = message.attribute(platform::ui::fontAttribute(), index, &run).as<QFont>();
    const QString text = message.substring(run).value_or(QString()).toHtmlEscaped();
    if (font) {
      const QString smallCaps =
          font->capitalization() == QFont::SmallCaps ? QStringLiteral(" font-variant:small-caps") : QString();
      // The five values go in through one call, which substitutes them in a single pass, so a "%1"
      // inside the message's own text stays as it is.
      html += QStringLiteral("<span style=\"font-family:'%1'; font-size:%2pt; font-weight:%3;%4\">%5</span>")
                  .arg(font->family().toHtmlEscaped(), QString::number(font->pointSizeF()),
                       QString::number(int(font->weight())), smallCaps, text);
    } else {
      html += text;
    }
    index = run.end();
  }
  return html + QStringLiteral("</p>");
}

}  // namespace

SimpleDiffStatusBlockView::SimpleDiffStatusBlockView() : m_label(new QLabel(this)) {
  setDrawsBackground(false);
  m_label->setTextFormat(Qt::RichText);
  m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont font = m_label->font();
  font.setPointSizeF(14);
  font.setWeight(QFont::Medium);
  m_label->setFont(font);
  applyLabelColour();
  m_label->move(kLabelIndent, 0);
  m_label->setText(richTextOf({}));
  m_label->adjustSize();
}

void SimpleDiffStatusBlockView::applyLabelColour() {
  QPalette palette = m_label->palette();
  palette.setColor(QPalette::WindowText,
                   platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel));
  m_label->setPalette(palette);
}

void SimpleDiffStatusBlockView::changeEvent(QEvent* event) {
  TextBlockDecoratorView::changeEvent(event);
  // Only the label's palette is set, not this view's, so the change does not come back here.
  if (event->type() == QEvent::PaletteChange) applyLabelColour();
}

void SimpleDiffStatusBlockView::setBlock(std::shared_ptr<platform::TextBlock> block) {
  TextBlockDecoratorView::setBlock(block);
  // The parameter hides the method of the same name, hence `this->`. The cast gives null for a
  // null block too, which empties the label and the tooltip.
  const auto* status = dynamic_cast<const SimpleDiffStatusBlock*>(this->block().get());
  const std::optional<platform::AttributedString> message = status ? status->statusText() : std::nullopt;
  m_label->setText(richTextOf(message.value_or(platform::AttributedString())));
  // No layout manages the label, so it has to be resized by hand after each change of text.
  m_label->adjustSize();
  // Why a file could not be read runs past a narrow view: its tooltip is
  // the whole of it.
  const auto* unreadable = dynamic_cast<const UnreadableBlock*>(status);
  m_label->setToolTip(unreadable ? unreadable->reason() : QString());
}

}  // namespace vantry
