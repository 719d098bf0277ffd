// The SnmpUtil calls: memory from the process heap (so memory one of our
// two libraries hands out is freed by the other), and the copy, compare
// and free helpers for identifiers and variable bindings. Both libraries
// link this file; SNMPAPI.DLL exports it.
#include <windows.h>
#include <snmp.h>

#include <cstdio>
#include <cstring>

extern "C" {

// Manages the memory behind SNMP identifiers, values, bindings and lists, and prints single
// values. Allocation goes through one process-heap trio that zeroes new memory and turns a request
// for 0 bytes into 1. The copy calls build deep copies from the bottom up, identifier and value,
// then binding, then list, and the free calls release them along the same nesting. Copies
// overwrite their destination without freeing it, so a destination must own nothing beforehand.
// The free calls release what a structure points to and clear its fields, but leave the top
// structure to the caller.
LPVOID WINAPI SnmpUtilMemAlloc(UINT nBytes) {
  void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, nBytes ? nBytes : 1);
  if (p == nullptr) SetLastError(SNMP_MEM_ALLOC_ERROR);
  return p;
}

VOID WINAPI SnmpUtilMemFree(LPVOID pMem) {
  if (pMem != nullptr) HeapFree(GetProcessHeap(), 0, pMem);
}

// Grows or shrinks a block, and a null block makes this a plain allocation. On failure the old
// block stays valid and still belongs to the caller, so its pointer must not be overwritten before
// the result is checked.
LPVOID WINAPI SnmpUtilMemReAlloc(LPVOID pMem, UINT nBytes) {
  if (pMem == nullptr) return SnmpUtilMemAlloc(nBytes);
  void* p = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, pMem, nBytes ? nBytes : 1);
  if (p == nullptr) SetLastError(SNMP_MEM_ALLOC_ERROR);
  return p;
}

// An empty or null source counts as success and leaves an empty destination. The destination is
// cleared first, so a failed call leaves no stale pointer in it.
SNMPAPI WINAPI SnmpUtilOidCpy(AsnObjectIdentifier* pOidDst, AsnObjectIdentifier* pOidSrc) {
  if (pOidDst == nullptr) return SNMPAPI_ERROR;
  pOidDst->idLength = 0;
  pOidDst->ids = nullptr;
  if (pOidSrc == nullptr || pOidSrc->idLength == 0 || pOidSrc->ids == nullptr) return SNMPAPI_NOERROR;
  // The limit of 65536 arcs keeps the byte count at 262144 or less, far from overflowing a UINT.
  if (pOidSrc->idLength > 0x10000) return SNMPAPI_ERROR;
  UINT* ids = static_cast<UINT*>(SnmpUtilMemAlloc(pOidSrc->idLength * sizeof(UINT)));
  if (ids == nullptr) return SNMPAPI_ERROR;
  std::memcpy(ids, pOidSrc->ids, pOidSrc->idLength * sizeof(UINT));
  pOidDst->ids = ids;
  pOidDst->idLength = pOidSrc->idLength;
  return SNMPAPI_NOERROR;
}

// Extends pOidDst in place, so its ids must be null or a block from SnmpUtilMemAlloc; an array on
// the stack cannot be reallocated.
SNMPAPI WINAPI SnmpUtilOidAppend(AsnObjectIdentifier* pOidDst, AsnObjectIdentifier* pOidSrc) {
  if (pOidDst == nullptr) return SNMPAPI_ERROR;
  if (pOidSrc == nullptr || pOidSrc->idLength == 0 || pOidSrc->ids == nullptr) return SNMPAPI_NOERROR;
  const UINT total = pOidDst->idLength + pOidSrc->idLength;
  if (total > 0x10000) return SNMPAPI_ERROR;
  UINT* ids = static_cast<UINT*>(SnmpUtilMemReAlloc(pOidDst->ids, total * sizeof(UINT)));
  if (ids == nullptr) return SNMPAPI_ERROR;
  std::memcpy(ids + pOidDst->idLength, pOidSrc->ids, pOidSrc->idLength * sizeof(UINT));
  // The destination changes only after the reallocation has succeeded; until then its old ids and
  // length still describe a valid block.
  pOidDst->ids = ids;
  pOidDst->idLength = total;
  return SNMPAPI_NOERROR;
}

// <0, 0 or >0 over the first nSubIds sub-identifiers; a shorter identifier
// that is a prefix of the other sorts first.
SNMPAPI WINAPI SnmpUtilOidNCmp(AsnObjectIdentifier* pOid1, AsnObjectIdentifier* pOid2, UINT nSubIds) {
  // A null identifier, or one without ids, takes part as an empty one and sorts before any other.
  const UINT n1 = pOid1 && pOid1->ids ? pOid1->idLength : 0;
  const UINT n2 = pOid2 && pOid2->ids ? pOid2->idLength : 0;
  const UINT a = n1 < nSubIds ? n1 : nSubIds;
  const UINT b = n2 < nSubIds ? n2 : nSubIds;
  for (UINT i = 0; i < a && i < b; ++i) {
    if (pOid1->ids[i] != pOid2->ids[i]) return pOid1->ids[i] < pOid2->ids[i] ? -1 : 1;
  }
  return a == b ? 0 : (a < b ? -1 : 1);
}

SNMPAPI WINAPI SnmpUtilOidCmp(AsnObjectIdentifier* pOid1, AsnObjectIdentifier* pOid2) {
  const UINT n1 = pOid1 && pOid1->ids ? pOid1->idLength : 0;
  const UINT n2 = pOid2 && pOid2->ids ? pOid2->idLength : 0;
  // With the longer length as the limit neither identifier is clipped, so a difference in length
  // still counts.
  return SnmpUtilOidNCmp(pOid1, pOid2, n1 > n2 ? n1 : n2);
}

// Frees the arcs, not the structure. The cleared fields make a second call find nothing to free.
VOID WINAPI SnmpUtilOidFree(AsnObjectIdentifier* pOid) {
  if (pOid == nullptr) return;
  SnmpUtilMemFree(pOid->ids);
  pOid->ids = nullptr;
  pOid->idLength = 0;
}

}  // extern "C"

namespace {

bool IsStringType(BYTE type) {
  return type == ASN_OCTETSTRING || type == ASN_IPADDRESS || type == ASN_OPAQUE || type == ASN_BITS ||
         type == ASN_SEQUENCE;
}

// Releases what a value owns and leaves it as ASN_NULL with a zeroed union, so a repeated free
// meets no old pointer.
void FreeAny(AsnAny* any) {
  if (IsStringType(any->asnType)) {
    // The dynamic flag marks ownership: a stream without it belongs to someone else and is only
    // forgotten.
    if (any->asnValue.string.dynamic) SnmpUtilMemFree(any->asnValue.string.stream);
  } else if (any->asnType == ASN_OBJECTIDENTIFIER) {
    SnmpUtilOidFree(&any->asnValue.object);
  }
  any->asnType = ASN_NULL;
  std::memset(&any->asnValue, 0, sizeof any->asnValue);
}

// Makes dst independent of src. On failure dst is ASN_NULL and owns nothing, so the caller has no
// value to undo.
bool CopyAny(AsnAny* dst, const AsnAny* src) {
  std::memset(dst, 0, sizeof *dst);
  dst->asnType = src->asnType;
  if (IsStringType(src->asnType)) {
    const AsnOctetString& s = src->asnValue.string;
    AsnOctetString& d = dst->asnValue.string;
    // An empty string keeps its type, with a null stream, zero length and dynamic unset.
    if (s.length == 0 || s.stream == nullptr) return true;
    d.stream = static_cast<BYTE*>(SnmpUtilMemAlloc(s.length));
    if (d.stream == nullptr) {
      dst->asnType = ASN_NULL;
      return false;
    }
    std::memcpy(d.stream, s.stream, s.length);
    d.length = s.length;
    // The copy owns its stream even where the source only borrowed one, so FreeAny has to release
    // it.
    d.dynamic = TRUE;
    return true;
  }
  if (src->asnType == ASN_OBJECTIDENTIFIER) {
    // SnmpUtilOidCpy takes a non-const pointer, so a shallow local stands in for the const source.
    // Its ids still belong to src and must not be freed here.
    AsnObjectIdentifier from = src->asnValue.object;
    if (SnmpUtilOidCpy(&dst->asnValue.object, &from) == SNMPAPI_NOERROR) return true;
    dst->asnType = ASN_NULL;
    return false;
  }
  // The remaining types hold no pointers this code manages, so assigning the union is enough.
  dst->asnValue = src->asnValue;
  return true;
}

}  // namespace

extern "C" {

VOID WINAPI SnmpUtilVarBindFree(SnmpVarBind* pVb) {
  if (pVb == nullptr) return;
  SnmpUtilOidFree(&pVb->name);
  FreeAny(&pVb->value);
}

// A null source yields an empty binding and success. On failure the destination owns nothing.
SNMPAPI WINAPI SnmpUtilVarBindCpy(SnmpVarBind* pVbDst, SnmpVarBind* pVbSrc) {
  if (pVbDst == nullptr) return SNMPAPI_ERROR;
  std::memset(pVbDst, 0, sizeof *pVbDst);
  pVbDst->value.asnType = ASN_NULL;
  if (pVbSrc == nullptr) return SNMPAPI_NOERROR;
  if (SnmpUtilOidCpy(&pVbDst->name, &pVbSrc->name) != SNMPAPI_NOERROR) return SNMPAPI_ERROR;
  if (!CopyAny(&pVbDst->value, &pVbSrc->value)) {
    // The name was already copied when the value failed, so it is released here to avoid a leak.
    SnmpUtilOidFree(&pVbDst->name);
    return SNMPAPI_ERROR;
  }
  return SNMPAPI_NOERROR;
}

// Frees each binding before the array that holds them; the reverse order would read freed memory.
VOID WINAPI SnmpUtilVarBindListFree(SnmpVarBindList* pVbl) {
  if (pVbl == nullptr) return;
  if (pVbl->list != nullptr) {
    for (UINT i = 0; i < pVbl->len; ++i) SnmpUtilVarBindFree(&pVbl->list[i]);
    SnmpUtilMemFree(pVbl->list);
  }
  pVbl->list = nullptr;
  pVbl->len = 0;
}

SNMPAPI WINAPI SnmpUtilVarBindListCpy(SnmpVarBindList* pVblDst, SnmpVarBindList* pVblSrc) {
  if (pVblDst == nullptr) return SNMPAPI_ERROR;
  pVblDst->list = nullptr;
  pVblDst->len = 0;
  if (pVblSrc == nullptr || pVblSrc->len == 0 || pVblSrc->list == nullptr) return SNMPAPI_NOERROR;
  if (pVblSrc->len > 0x10000) return SNMPAPI_ERROR;
  auto* list = static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(pVblSrc->len * sizeof(SnmpVarBind)));
  if (list == nullptr) return SNMPAPI_ERROR;
  for (UINT i = 0; i < pVblSrc->len; ++i) {
    if (SnmpUtilVarBindCpy(&list[i], &pVblSrc->list[i]) != SNMPAPI_NOERROR) {
      // Only the first i entries are complete, as the failed one has cleaned up after itself. A
      // failure at index 2 frees entries 0 and 1 and then the array.
      SnmpVarBindList partial{list, i};
      SnmpUtilVarBindListFree(&partial);
      return SNMPAPI_ERROR;
    }
  }
  // The destination receives the list only when it is complete; after any failure it stays empty.
  pVblDst->list = list;
  pVblDst->len = pVblSrc->len;
  return SNMPAPI_NOERROR;
}

VOID WINAPI SnmpUtilPrintAsnAny(AsnAny* pAny) {
  if (pAny == nullptr) return;
  const AsnAny& a = *pAny;
  switch (a.asnType) {
    case ASN_INTEGER32:
      std::printf("Integer32 %ld\n", static_cast<long>(a.asnValue.number));
      break;
    case ASN_UNSIGNED32:
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      std::printf("%s %lu\n",
                  a.asnType == ASN_COUNTER32   ? "Counter32"
                  : a.asnType == ASN_GAUGE32   ? "Gauge32"
                  : a.asnType == ASN_TIMETICKS ? "Timeticks"
                                               : "UnsignedInteger32",
                  static_cast<unsigned long>(a.asnValue.unsigned32));
      break;
    case ASN_COUNTER64:
      std::printf("Counter64 %llu\n", static_cast<unsigned long long>(a.asnValue.counter64.QuadPart));
      break;
    case ASN_OCTETSTRING:
      // The stream carries its own length and need not end in a zero byte, so the precision bounds
      // the read. A null stream prints with length 0.
      std::printf("String %.*s\n", static_cast<int>(a.asnValue.string.stream ? a.asnValue.string.length : 0),
                  reinterpret_cast<const char*>(a.asnValue.string.stream));
      break;
    case ASN_IPADDRESS:
      if (a.asnValue.address.length == 4 && a.asnValue.address.stream)
        std::printf("IpAddress %u.%u.%u.%u\n", a.asnValue.address.stream[0], a.asnValue.address.stream[1],
                    a.asnValue.address.stream[2], a.asnValue.address.stream[3]);
      else
        std::printf("IpAddress (invalid)\n");
      break;
    case ASN_OBJECTIDENTIFIER:
      std::printf("ObjectID ");
      // The first arc is printed bare and each later one with a point before it, as in "1.3.6".
      for (UINT i = 0; a.asnValue.object.ids && i < a.asnValue.object.idLength; ++i)
        std::printf(i ? ".%u" : "%u", a.asnValue.object.ids[i]);
      std::printf("\n");
      break;
    case ASN_NULL:
      std::printf("Null value\n");
      break;
    default:
      std::printf("Invalid Type\n");
      break;
  }
}

}  // extern "C"
