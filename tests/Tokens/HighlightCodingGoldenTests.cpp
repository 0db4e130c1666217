/*
 * Pins the wire form of one small highlight result: encoding it must give a fixed hex string, and
 * decoding that same string must give the result back, so a change on either side of the format
 * shows up here.
 */
#include "tokens/HighlightResultWithID.h"

#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"

#include <gtest/gtest.h>

using namespace vantry;

// A highlight answer's frame, byte for byte, and that frame read back writes
// the same bytes again.
TEST(HighlightCodingGolden, FrameIsFixed) {
  const HighlightResultWithID answer{
      QStringLiteral("r1"),
      {QStringLiteral("C"), {{Token(Token::Keyword::any), 0, 3}, {Token::string(), 4, 2}}}};
  const QByteArray hex =
      "eb0000000109020000000200000069640602000000723106000000726573756c740902000000090000006c657865724e"
      "616d6506010000004306000000746f6b656e7308020000000903000000060000006c656e677468030300000000000000"
      "0a0000007374617274496e64657803000000000000000005000000746f6b656e0901000000070000006b6579776f7264"
      "0901000000020000005f300603000000616e790903000000060000006c656e6774680302000000000000000a00000073"
      "74617274496e64657803040000000000000005000000746f6b656e090100000006000000737472696e670900000000";
  const QByteArray written = xpc::Wire::encodeFrame(XPCEncoder::encode(answer)).toHex();
  EXPECT_EQ(written, hex);
  // Starts from the constant and not from `written`, so the decoder still meets the fixed bytes
  // when the encoder's check has failed.
  const QByteArray frame = QByteArray::fromHex(hex);
  const auto back = XPCDecoder::decode<HighlightResultWithID>(
      xpc::Wire::decodePayload(frame.mid(xpc::Wire::kHeaderLength)));
  EXPECT_EQ(back, answer);
}
