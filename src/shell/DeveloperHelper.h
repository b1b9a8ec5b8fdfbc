#pragma once
// A small debug-only panel (active only when the configuration is debuggable) with test
// actions for popups and advertisements.
#include <functional>

#include "engine/Node.h"

class DeveloperHelper : public engine::Component {
 public:
  static inline DeveloperHelper* instance = nullptr;
  // Builds the panel from its template under the persistent root (single instance).
  static DeveloperHelper* Create();
  ~DeveloperHelper() override;
  void OnDestroy() override;

  void Test_2() {}
  void Test_3();
  void Test_4();
  // What Test_4 shows; the advertising service sets it.
  static inline std::function<void()> showRewardedAd;
};
