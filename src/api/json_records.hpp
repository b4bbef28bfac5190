/*
 * Declares one read_fields overload per record, so overload resolution on the record's type picks
 * the field list that fills it from a Fields reader over a JSON object; reader.cpp includes this
 * header before instantiating its readers for these records.
 */
#pragma once
// The field lists of the service's records: which JSON key feeds which field, and of what kind.

#include "api/json_fields.hpp"
#include "api/records.hpp"

namespace bv::api {

// Each overload returns nothing, so a failed field has to be recorded in f itself, which
// reader.cpp asks through ok() after reading.
void read_fields(Fields& f, User& r);
void read_fields(Fields& f, Tenant& r);
void read_fields(Fields& f, LoginData& r);
void read_fields(Fields& f, MeData& r);
void read_fields(Fields& f, Site& r);
void read_fields(Fields& f, Visitor& r);
void read_fields(Fields& f, AgentRef& r);
void read_fields(Fields& f, LastMessage& r);
void read_fields(Fields& f, Counts& r);
void read_fields(Fields& f, ConversationSummary& r);
void read_fields(Fields& f, ConversationsPage& r);
void read_fields(Fields& f, MessageSender& r);
void read_fields(Fields& f, Attachment& r);
void read_fields(Fields& f, Message& r);
void read_fields(Fields& f, Person& r);
void read_fields(Fields& f, Note& r);
void read_fields(Fields& f, ConversationDetail& r);
void read_fields(Fields& f, DetailData& r);
void read_fields(Fields& f, CollabMessage& r);
void read_fields(Fields& f, CollabData& r);
void read_fields(Fields& f, TranslationData& r);
void read_fields(Fields& f, SentData& r);

} // namespace bv::api
