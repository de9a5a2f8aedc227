// Banner text of the sign-in widget.
var bannerText = "Please verify your account within 24 hours.";
function showBanner(target) {
  var node = document.createElement("div");
  node.textContent = bannerText;
  target.appendChild(node);
}
