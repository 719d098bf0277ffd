// Storage of the three fixed engine texts (see engine_texts.h).
#include "engine_texts.h"

EngineFixedTexts& Engine_FixedTexts() {
  static EngineFixedTexts texts;
  return texts;
}
