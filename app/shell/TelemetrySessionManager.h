#pragma once

#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>

#include <vector>

namespace vantry::app {

class ReviewRequestStateTracker;

// How long each compare and merge view stays on screen, and how long its
// texts took to build, as usage signals; each ended view session is also
// counted by the review-request tracker. Main thread.
class TelemetrySessionManager final : public Keel2KitTelemetryProxy, public Keel2CoreTelemetryProxy {
 public:
  static inline const QString kViewSessionSignal = QStringLiteral("Keel2ViewControllerSession");
  static inline const QString kProviderSessionSignal =
      QStringLiteral("Keel2AttributedStringsProviderSession");

  static std::shared_ptr<TelemetrySessionManager> shared();
  explicit TelemetrySessionManager(ReviewRequestStateTracker& tracker);

  void startSession(Keel2ViewController& controller) override;
  void endSession(Keel2ViewController& controller) override;
  void markSessionResolved(Keel2ViewController& controller) override;
  void attributedStringsProviderDidLoad(const Keel2AttributedStringsProvider& provider,
                                        std::chrono::system_clock::time_point startTime) override;

  // The open sessions' controllers, oldest first (gone ones included until
  // the next purge).
  std::vector<Keel2ViewController*> activeSessionControllers() const;

  // What a view session reports of `controller`'s document: "didResolve",
  // "isMerge", "fileExtension", "isGit".
  static QMap<QString, QString> viewSessionProperties(Keel2ViewController* controller);
  static QMap<QString, QString> providerSessionProperties(const Keel2AttributedStringsProvider& provider);
  // Seconds in the shortest decimal that reads back as the same number; a
  // whole number keeps ".0".
  static QString durationText(double seconds);

 private:
  struct ViewSession {
    QPointer<Keel2ViewController> source;
    QDateTime startTime;
  };

  void end(const ViewSession& session);
  void purgeEndedSessions();

  ReviewRequestStateTracker& m_tracker;
  std::vector<ViewSession> m_activeSessions;
};

}  // namespace vantry::app
