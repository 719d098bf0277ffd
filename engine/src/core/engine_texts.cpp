#include "engine_texts.h"

EngineFixedTexts& Engine_FixedTexts() {
  static EngineFixedTexts texts;
  return texts;
}
