#pragma once
// Small enumerations of the inbox that requests carry (wire values in endpoints.cpp).

namespace bv {

enum class StatusFilter { All, Active, Waiting, Closed };
enum class ConversationStatus { Active, Waiting, Closed };
enum class PanelKind { TeamChat, Notes };

} // namespace bv
