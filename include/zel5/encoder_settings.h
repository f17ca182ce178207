/* The layout of the encoder settings that this project's encoder libraries
 * read, and two optional exports through which a controller learns what a
 * library offers without starting a recording. The plug-in reads neither:
 * it only matches providerId and hands the 1024 bytes on unchanged. */
#ifndef ZEL5_ENCODER_SETTINGS_H
#define ZEL5_ENCODER_SETTINGS_H

#include "zel5/abi.h"

/* Little-endian 32-bit fields at fixed offsets of encoderSettings. */
#define ZEL5_SETTINGS_PROVIDER_ID_OFFSET 0
#define ZEL5_SETTINGS_FLAGS_OFFSET 4
#define ZEL5_SETTINGS_VALUE_OFFSET 8

/* Bits of the flags field. Without OVERWRITE an encoder never replaces an
 * existing file: its Open fails. Without VALUE the provider uses the default
 * of its setting, whatever the value field holds, so a controller that
 * leaves the settings zero gets sensible files. */
#define ZEL5_SETTINGS_FLAG_OVERWRITE 0x1u
#define ZEL5_SETTINGS_FLAG_VALUE 0x2u

#define ZEL5_PROVIDER_ENTRY_SIZE 152

/* One provider as a controller shows it to a user. The caller zero-fills it
 * and sets size; the library fills the rest. A provider without a setting
 * leaves settingName empty. Texts are NUL-terminated within their fields. */
typedef struct EncoderProviderEntry {
  uint32_t size; /* 152, set by the caller */
  uint32_t providerId;
  char name[64];        /* "FLAC" */
  char extension[16];   /* "flac", no dot */
  char settingName[32]; /* "level", "quality", "bitrate"; empty: none */
  char settingUnit[16]; /* "kbit/s"; empty when the value has no unit */
  int32_t settingMinimum;
  int32_t settingMaximum;
  int32_t settingDefault;
  uint32_t reserved;
} EncoderProviderEntry;

ZEL5_STATIC_ASSERT(sizeof(EncoderProviderEntry) == ZEL5_PROVIDER_ENTRY_SIZE,
                   "EncoderProviderEntry is 152 bytes");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, providerId) == 4, "providerId at 4");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, name) == 8, "name at 8");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, extension) == 72, "extension at 72");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, settingName) == 88, "settingName at 88");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, settingUnit) == 120, "settingUnit at 120");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, settingMinimum) == 136, "minimum at 136");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, settingMaximum) == 140, "maximum at 140");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderEntry, settingDefault) == 144, "default at 144");

/* The optional export "DescribeProvider", cdecl: fills entry for the
 * provider at index (below GetProviderCount). 0 on success; non-zero for an
 * index out of range or an entry whose size is not 152. */
typedef int32_t (*DescribeProviderFunction)(uint32_t index, EncoderProviderEntry* entry);

#define ZEL5_PROVIDER_RATES_SIZE 80
#define ZEL5_PROVIDER_RATES_LISTED 16

/* The sample rates a provider's encoders take, so that a controller can ask
 * the plug-in for a mix rate the encoder will not refuse. The caller
 * zero-fills it and sets size; the library fills the rest. With count 0 the
 * provider takes every rate from lowest to highest; otherwise only the
 * count rates listed, in ascending order, all within lowest to highest. */
typedef struct EncoderProviderRates {
  uint32_t size;    /* 80, set by the caller */
  uint32_t lowest;  /* Hz */
  uint32_t highest; /* Hz */
  uint32_t count;   /* 0 to ZEL5_PROVIDER_RATES_LISTED */
  uint32_t rates[ZEL5_PROVIDER_RATES_LISTED];
} EncoderProviderRates;

ZEL5_STATIC_ASSERT(sizeof(EncoderProviderRates) == ZEL5_PROVIDER_RATES_SIZE,
                   "EncoderProviderRates is 80 bytes");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderRates, lowest) == 4, "lowest at 4");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderRates, highest) == 8, "highest at 8");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderRates, count) == 12, "count at 12");
ZEL5_STATIC_ASSERT(offsetof(EncoderProviderRates, rates) == 16, "rates at 16");

/* The optional export "DescribeProviderRates", cdecl: fills rates for the
 * provider at index (below GetProviderCount). 0 on success; non-zero for an
 * index out of range or a record whose size is not 80. A library without
 * it is taken to accept any rate. */
typedef int32_t (*DescribeProviderRatesFunction)(uint32_t index, EncoderProviderRates* rates);

#endif
