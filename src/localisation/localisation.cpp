/*
 * Turns the client's English texts into Vietnamese and keeps the language choice between runs.
 * translate checks localisationState.englishUi on every call. It looks up the text, minus any "##"
 * widget identifier, in a table built on first use, and falls back to the English text when the
 * table lacks it. translateLabel drops the identifier for display. readLanguageFile and
 * writeLanguageFile only read and store the choice; neither sets localisationState.
 */
#include "localisation/localisation.h"

#include "localisation/localisation_state.h"
#include "platform/log_lines.h"
#include "platform/private_files.h"

const std::unordered_map<std::string, std::string>& translationTable()
{
    // A function-local static, built once on the first call. Keys must match the English text
    // exactly, so a text that differs by one character or space is not found and stays English.
    // Entries such as "Signed in as " and " joined the game." are fragments the caller joins to
    // names. The "%s" entry keeps its placeholder, so the translated text can still be formatted.
    // " friend" and " friends" share one translation.
    static const std::unordered_map<std::string, std::string> table = {
        {"Sign in to continue with your account.", "Đăng nhập để tiếp tục với tài khoản của bạn."},
        {"Signed in as %s", "Đã đăng nhập: %s"},
        {"Signed in as ", "Đã đăng nhập: "},
        {"Continue", "Tiếp tục"},
        {"Waiting for browser...", "Đang chờ trình duyệt..."},
        {"Sign in with browser", "Đăng nhập bằng trình duyệt"},
        {"Log in", "Đăng nhập"},
        {"Signing in...", "Đang đăng nhập..."},
        {"Sign up", "Đăng ký"},
        {"Use your ZORV username and password.", "Dùng tên người dùng và mật khẩu ZORV."},
        {"Username", "Tên người dùng"},
        {"Password", "Mật khẩu"},
        {"Enter your username and password.", "Hãy nhập tên người dùng và mật khẩu."},
        {"Could not reach ZORV. Check your connection.", "Không kết nối được ZORV. Hãy kiểm tra mạng."},
        {"Invalid username or password.", "Sai tên người dùng hoặc mật khẩu."},
        {"Back", "Quay lại"},
        {"Hi, ", "Chào, "},
        {"Pick a game on the website and press Play to launch it here.", "Chọn game trên website rồi bấm Chơi ngay để mở ở đây."},
        {"Open game list", "Mở danh sách game"},
        {"Switch account", "Đổi tài khoản"},
        {"No token came back from the website.", "Website không trả về phiên đăng nhập."},
        {"The website login could not be verified.", "Không xác minh được đăng nhập từ website."},
        {"Could not create network socket.", "Không tạo được kết nối mạng."},
        {"Could not find the game server.", "Không tìm thấy máy chủ game."},
        {"Could not connect to the game server.", "Không kết nối được máy chủ game."},
        {"Connected, but could not send the join packet.", "Đã kết nối nhưng không gửi được yêu cầu vào game."},
        {"Joining online game...", "Đang vào game online..."},
        {"Joining game", "Đang vào game"},
        {"Connecting to the server...", "Đang kết nối tới máy chủ..."},
        {"Press Esc to leave", "Nhấn Esc để rời đi"},
        {"The game took too long to load.", "Game tải quá lâu."},
        {"Invalid server address.", "Địa chỉ máy chủ không hợp lệ."},
        {"Connection failed.", "Kết nối thất bại."},
        {"Failed to send connect packet.", "Không gửi được yêu cầu kết nối."},
        {"This launch link is not valid. Press Play on the website again.", "Link mở game không hợp lệ. Hãy bấm Chơi ngay trên website lần nữa."},
        {"This launch link has expired. Press Play on the website again.", "Link mở game đã hết hạn. Hãy bấm Chơi ngay trên website lần nữa."},
        {"This link is for another website (", "Link này dành cho website khác ("},
        {"Could not reach ", "Không kết nối được "},
        {". Press Play on the website again.", ". Hãy bấm Chơi ngay trên website lần nữa."},
        {"The server sent data this client could not read.", "Máy chủ gửi dữ liệu mà ZORV không đọc được. Hãy cập nhật ZORV."},
        {"The server closed the connection.", "Máy chủ đã đóng kết nối."},
        {"Lost connection to the game server.", "Mất kết nối tới máy chủ game."},
        {"Removed from the game: ", "Bị đưa ra khỏi game: "},
        {"You joined this game from another window or device.", "Tài khoản của bạn vừa vào game này từ cửa sổ hoặc máy khác."},
        {"You joined another game with this account.", "Tài khoản của bạn vừa vào một game khác."},
        {"Removed by the game.", "Game đã đưa bạn ra."},
        {"Disconnected", "Mất kết nối"},
        {"Quit", "Thoát"},
        {"Reconnect", "Kết nối lại"},
        {"The 'shaders' folder is missing. Reinstall ZORV from the website.", "Thiếu thư mục shaders. Hãy cài lại ZORV từ website."},
        {"ZORV stopped because of an error", "ZORV dừng vì gặp lỗi"},
        {"Unknown error.", "Lỗi không rõ."},
        {"System", "Hệ thống"},
        {" joined the game.", " đã vào game."},
        {" left the game.", " đã rời game."},
        {"Message blocked by chat filter.", "Tin nhắn bị bộ lọc chat chặn."},
        {"Could not send chat message.", "Không gửi được tin nhắn."},
        {"Chat is available after joining an online game.", "Chat có sau khi vào game online."},
        {"Press Enter to chat", "Nhấn Enter để chat"},
        {"You", "Bạn"},
        {"View", "Xem"},
        {"Players", "Người chơi"},
        {" more", " nữa"},
        {"Neutral", "Trung lập"},
        {"This is you", "Đây là bạn"},
        {"Guest player", "Người chơi khách"},
        {"Loading profile...", "Đang tải hồ sơ..."},
        {"Member", "Thành viên"},
        {" friend", " bạn bè"},
        {" friends", " bạn bè"},
        {"  ·  since ", "  ·  từ "},
        {"Add friend", "Kết bạn"},
        {"Guests can't be added", "Không kết bạn được với khách"},
        {"Sign in to add friends", "Đăng nhập để kết bạn"},
        {"Sending...", "Đang gửi..."},
        {"Friends", "Bạn bè"},
        {"Request sent", "Đã gửi lời mời"},
        {"Accept request", "Đồng ý kết bạn"},
        {"View profile", "Xem hồ sơ"},
        {"Mute", "Tắt tiếng"},
        {"Unmute", "Bỏ tắt tiếng"},
        {"Report", "Báo cáo"},
        {"Bad language", "Nói tục"},
        {"Cheating", "Gian lận"},
        {"Bullying", "Bắt nạt"},
        {"You'll see their chat again.", "Bạn sẽ thấy lại tin nhắn của họ."},
        {"Their chat is hidden for you.", "Đã ẩn tin nhắn của họ với bạn."},
        {"Couldn't reach the website.", "Không kết nối được website."},
        {"You're now friends!", "Hai bạn đã là bạn bè!"},
        {"Friend request sent.", "Đã gửi lời mời kết bạn."},
        {"Thanks. The report was sent.", "Cảm ơn bạn. Đã gửi báo cáo."},
        {"You are already friends.", "Hai bạn đã là bạn bè."},
        {"Too many reports. Try again later.", "Báo cáo quá nhiều lần. Hãy thử lại sau."},
        {"Paused", "Tạm dừng"},
        {"Resume", "Tiếp tục"},
        {"Settings", "Cài đặt"},
        {"Controls", "Điều khiển"},
        {"Respawn", "Hồi sinh"},
        {"Leave game", "Rời game"},
        {"Leave this game?", "Rời game này?"},
        {"You will be disconnected and the", "Bạn sẽ bị ngắt kết nối"},
        {"client will close.", "và ZORV sẽ đóng lại."},
        {"Stay", "Ở lại"},
        {"Leave", "Rời đi"},
        {"CONTROLS", "ĐIỀU KHIỂN"},
        {"INTERFACE", "GIAO DIỆN"},
        {"Camera sensitivity", "Độ nhạy camera"},
        {"Right-click to reset", "Chuột phải để đặt lại"},
        {"Chat", "Chat"},
        {"Player list", "Danh sách người chơi"},
        {"Performance stats", "Thông số hiệu năng"},
        {"Language", "Ngôn ngữ"},
        {"Move", "Di chuyển"},
        {"Jump", "Nhảy"},
        {"Space", "Phím cách"},
        {"Rotate camera", "Xoay camera"},
        {"Hold right mouse", "Giữ chuột phải"},
        {"Zoom", "Phóng to / thu nhỏ"},
        {"Mouse wheel", "Con lăn chuột"},
        {"Pause menu", "Menu tạm dừng"},
        {"Loading", "Đang tải"},
        {"Script output", "Kết quả script"},
        {"LocalScript print() output appears here.", "Kết quả print() của LocalScript hiện ở đây."},
    };
    // The reference stays valid for the rest of the program, since the table is static.
    return table;
}

std::string translate(const std::string& text)
{
    // With the English UI, the text comes back whole, any "##" identifier included.
    if (localisationState.englishUi)
        return text;
    // A text shorter than two bytes cannot hold "##". find takes the first occurrence, so for "Log
    // in##login" the key is "Log in" and the suffix is "##login".
    size_t suffix = text.size() >= 2 ? text.find("##") : std::string::npos;
    std::string key = suffix == std::string::npos ? text : text.substr(0, suffix);
    const auto& table = translationTable();
    auto found = table.find(key);
    // A text the table lacks comes back unchanged, suffix included.
    if (found == table.end())
        return text;
    if (suffix == std::string::npos)
        return found->second;
    // The suffix is put back after the translation, so a widget keeps the same identifier
    // whichever language is shown.
    return found->second + text.substr(suffix);
}

std::string translateLabel(const char* label)
{
    // A null label is read as an empty text, which the table lacks, so the result is empty.
    std::string text = label ? label : "";
    size_t suffix = text.size() >= 2 ? text.find("##") : std::string::npos;
    // Unlike translate, the identifier is cut before translating and never comes back. With the
    // English UI, the result is the visible English part.
    if (suffix != std::string::npos)
        text.resize(suffix);
    return translate(text);
}

bool readLanguageFile(const FileInFolder& file)
{
    std::string text, error;
    // Any read failure selects Vietnamese. Only a failure that comes with error text is logged.
    if (!readRegularFile(file, kMaxLanguageFileBytes, text, error)) {
        if (!error.empty())
            logLine("WARNING: ", error);
        return false;
    }
    // Only the first two bytes are compared: "en", "en\n" and "english" select English, while "EN"
    // or " en" do not.
    return text.size() >= 2 && text.compare(0, 2, "en") == 0;
}

bool writeLanguageFile(const FileInFolder& file, bool english, std::string& error)
{
    // Two bytes with no newline; mode 0644 lets others read the file but only the owner write it.
    return writeFileAtomically(file, english ? "en" : "vi", 0644, error);
}
