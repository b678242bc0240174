/*
 * Converts an ordering facility between its PascalCase JSON and the record. Most columns are read
 * as text with an empty fallback, so a missing column leaves the record usable. Each parse creates
 * a record with its own identity, which is what equality compares; toJson leaves that identity
 * out, so a record written and read again is not equal to the first.
 */
#include "data/models/ReceivingAreaOrderingFacility.h"

#include "data/models/JsonRead.h"

// The ids are mostly held as text, but the two associated lab ids are integers and IsFrozenLab is
// a boolean. Keep these readers matched to the field types when adding a column.
ReceivingAreaOrderingFacility ReceivingAreaOrderingFacility::fromJson(const QJsonObject& map)
{
    ReceivingAreaOrderingFacility m;
    m.accountID = json::textOrEmpty(map, "AccountID");
    m.orgID = json::textOrEmpty(map, "OrgID");
    m.accountGUID = json::textOrEmpty(map, "AccountGUID");
    m.externalGUID = json::textOrEmpty(map, "ExternalGUID");
    m.npi = json::textOrEmpty(map, "NPI");
    m.accountCode = json::textOrEmpty(map, "AccountCode");
    m.locationCode = json::textOrEmpty(map, "LocationCode");
    m.accountName = json::textOrEmpty(map, "AccountName");
    // OrganizationID is the only column kept as an optional, so an absent value stays distinct
    // from an empty text. It is a separate field from OrgID, and neither fills in for the other.
    m.organizationID = json::optText(map, "OrganizationID");
    m.status = json::textOrEmpty(map, "Status");
    m.tableSpaceID = json::textOrEmpty(map, "TableSpaceID");
    m.displayName = json::textOrEmpty(map, "DisplayName");
    m.state = json::textOrEmpty(map, "State");
    m.isFrozenLab = json::boolean(map, "IsFrozenLab");
    m.associatedFrozenLabId = json::integer(map, "AssociatedFrozenLabId");
    m.address1 = json::textOrEmpty(map, "Address1");
    m.address2 = json::textOrEmpty(map, "Address2");
    m.fax = json::textOrEmpty(map, "Fax");
    m.phoneNumber = json::textOrEmpty(map, "PhoneNumber");
    m.associatedLabAccId = json::integer(map, "AssociatedLabAccId");
    m.clientNumber = json::textOrEmpty(map, "ClientNumber");
    return m;
}

OrderedJson ReceivingAreaOrderingFacility::toJson() const
{
    OrderedJson out;
    out.insert("AccountID", accountID);
    out.insert("OrgID", orgID);
    out.insert("AccountGUID", accountGUID);
    out.insert("ExternalGUID", externalGUID);
    out.insert("NPI", npi);
    out.insert("AccountCode", accountCode);
    out.insert("LocationCode", locationCode);
    out.insert("AccountName", accountName);
    // Goes through json::orNull because the field may be unset; the other fields hold plain values
    // and are inserted directly.
    out.insert("OrganizationID", json::orNull(organizationID));
    out.insert("Status", status);
    out.insert("TableSpaceID", tableSpaceID);
    out.insert("DisplayName", displayName);
    out.insert("State", state);
    out.insert("IsFrozenLab", isFrozenLab);
    out.insert("AssociatedFrozenLabId", associatedFrozenLabId);
    out.insert("Address1", address1);
    out.insert("Address2", address2);
    out.insert("Fax", fax);
    out.insert("PhoneNumber", phoneNumber);
    out.insert("AssociatedLabAccId", associatedLabAccId);
    out.insert("ClientNumber", clientNumber);
    return out;
}
