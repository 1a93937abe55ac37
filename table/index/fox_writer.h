// The writer of FoxPro compact .idx and compound .cdx tags (fox_writer.cpp).
#pragma once

#include "table/index/tag_writer.h"

extern const TagWriter FoxTagWriter;
